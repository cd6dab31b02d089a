#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

#include "error.hpp"

namespace tarnwick {

// The SHA-1 of a file's content as 40 lowercase hexadecimal digits; the file is read in pieces.
// `IO` when it cannot be opened or read.
Result<std::string> file_sha1_hex(const std::filesystem::path& path);

// The same digest of what is left to read from the open file `fd`, which stays open; the code
// of the failed read otherwise.
std::expected<std::string, std::error_code> descriptor_sha1_hex(int fd);

}  // namespace tarnwick
