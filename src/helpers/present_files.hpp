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
  // Keeps `path`, which must outlive this object, for `check_all` and gives its slot.
  std::size_t add(const std::string& path);

  // Looks at every kept path on all cores (something is there when its metadata can be read,
  // links followed) and takes the digests of those found: small files as they are found, then
  // the others, the largest first. A path that cannot be hashed (gone, unreadable, a folder)
  // gets the empty text.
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
    bool present = false;
    bool hashed = false;
    std::uintmax_t size = 0;
    // Kept in place: a profile can have hundreds of thousands of files.
    std::array<char, 40> digest{};
    std::size_t digest_size = 0;

    void keep_digest(std::string_view text);
  };
  std::vector<Found> found_;
};

}  // namespace vv
