#pragma once

#include <filesystem>
#include <string>

#include "error.hpp"

namespace tarnwick {

// The SHA-1 of a file's content as 40 lowercase hexadecimal digits; the file is read in pieces.
// `IO` when it cannot be opened or read.
Result<std::string> file_sha1_hex(const std::filesystem::path& path);

}  // namespace tarnwick
