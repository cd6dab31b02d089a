#pragma once

// Folder contents as a map for the tests that check what an operation leaves on disk.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/samples.hpp"

namespace vv::testing {

using Files = std::map<std::string, std::string>;  // path below the folder -> content

// Writes each file below `root`, creating the folders on its way.
inline void write_files(const std::filesystem::path& root, const Files& files) {
  for (const auto& [path, content] : files) {
    std::filesystem::create_directories((root / path).parent_path());
    std::ofstream(root / path, std::ios::binary) << content;
  }
}

// Every regular file below `root` at any depth with its content.
inline Files read_files(const std::filesystem::path& root) {
  Files files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), root).string()] =
          tarnwick::testing::read_file(entry.path());
    }
  }
  return files;
}

}  // namespace vv::testing
