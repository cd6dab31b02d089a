#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

namespace fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at its first line feed: the text before it and the text after it.
inline std::pair<std::string_view, std::string_view> split_line(std::string_view input) {
  const auto end = input.find('\n');
  if (end == std::string_view::npos) return {input, {}};
  return {input.substr(0, end), input.substr(end + 1)};
}

// Ends the run as a finding, with the reason on the standard error.
[[noreturn]] inline void finding(const std::string& reason) {
  std::fprintf(stderr, "finding: %s\n", reason.c_str());
  std::abort();
}

// A folder of the process's own, emptied for each input.
class ScratchFolder {
 public:
  ScratchFolder()
      : root_(std::filesystem::temp_directory_path() / ("vv-fuzz-" + std::to_string(::getpid()))) {}
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder, empty.
  const std::filesystem::path& fresh() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    std::filesystem::create_directories(root_);
    return root_;
  }

  // A file of the folder holding `bytes`.
  std::filesystem::path file(std::string_view name, std::string_view bytes) const {
    const auto path = root_ / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

 private:
  std::filesystem::path root_;
};

// Whether `path`, links resolved, lies inside `folder` (or is it).
inline bool lies_inside(const std::filesystem::path& folder, const std::filesystem::path& path) {
  std::error_code error;
  const auto outer = std::filesystem::weakly_canonical(folder, error);
  const auto inner = std::filesystem::weakly_canonical(path, error);
  if (error) return true;  // nothing there to lead out
  const auto [end, rest] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return end == outer.end();
}

}  // namespace fuzz
