#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace vv {

// The files found at some paths, and their SHA-1 digests taken at once on the engine's
// data-parallel pool.
class PresentFiles {
 public:
  // Whether something is at `path` (its metadata can be read, links followed); when there is,
  // the path is kept for `hash_all`. A path kept twice is hashed once.
  bool add(const std::filesystem::path& path);

  // Takes the digest of every kept path on all cores, the largest files first. A path that
  // cannot be hashed (gone, unreadable, a folder) gets the empty text.
  void hash_all();

  // The digest of a kept path as 40 lowercase hexadecimal digits; the empty text for a path
  // that was not kept, could not be hashed, or before `hash_all`.
  const std::string& digest(const std::filesystem::path& path) const;

 private:
  struct Found {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::string digest;
  };
  std::vector<Found> found_;
  std::unordered_map<std::string, std::size_t> slots_;  // path text -> index in found_
};

}  // namespace vv
