#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick {

// The bytes as UTF-8 text, every maximal ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// A path as UTF-8 text, lossily converted like `utf8_lossy`.
std::string path_text(const std::filesystem::path& path);

}  // namespace tarnwick
