#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vv {

// Files that may be at some paths: whether they are there and their SHA-1 digests, both taken
// at once on the engine's data-parallel pool.
class PresentFiles {
 public:
  // Paths looked at as they are given.
  PresentFiles() = default;
  // Paths looked at below the folder open at `root` (helpers/path_beneath.hpp), which stays
  // open while this object is used: nothing is found through a folder on the way that leaves
  // it; a link in the last component is followed wherever it leads.
  explicit PresentFiles(int root) : root_(root) {}

  // Keeps `path`, which must outlive this object, for `check_all` and gives its slot. With a
  // root, the text of `path` from `relative_start` on is its path below the root.
  std::size_t add(const std::string& path, std::size_t relative_start = 0);

  // Looks at every kept path on all cores (something is there when its metadata can be read,
  // links followed) and takes the digests of those found: small files as they are found, then
  // the others, the largest first. A path that cannot be hashed (gone, unreadable, a folder,
  // found only through a folder that leaves the root) gets the empty text.
  void check_all();

  // Whether something was at the slot's path; false before `check_all`.
  bool present(std::size_t slot) const { return found_[slot].present; }
  // The slot's digest as 40 lowercase hexadecimal digits; the empty text for a path that was
  // not found or could not be hashed, or before `check_all`.
  std::string_view digest(std::size_t slot) const {
    return std::string_view(found_[slot].digest.data(), found_[slot].digest_size);
  }

 private:
  struct Found {
    const std::string* path;
    std::size_t relative_start;
    bool present = false;
    bool hashed = false;
    std::uintmax_t size = 0;
    // Kept in place: a profile can have hundreds of thousands of files.
    std::array<char, 40> digest{};
    std::size_t digest_size = 0;

    void keep_digest(std::string_view text);
  };
  int root_ = -1;
  std::vector<Found> found_;
};

}  // namespace vv
