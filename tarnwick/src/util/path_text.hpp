#pragma once

#include <filesystem>
#include <string>

namespace tarnwick {

// A path as UTF-8 text, every ill-formed sequence of its bytes replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace tarnwick
