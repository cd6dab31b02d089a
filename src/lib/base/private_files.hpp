#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>

namespace vv {

// The mode of the launcher's own files: readable and writable by their owner only.
inline constexpr mode_t kPrivateFileMode = 0600;

// Makes `folder` (with any missing parent) this user's alone, mode 0700, or takes an existing
// folder when this user owns it and closes it to others. A folder that was open to others (made
// by an earlier version) has the group and other permissions of everything under it removed.
// Fails, leaving it untouched, for a folder of another user or something else in its place.
std::expected<void, std::string> make_private_folder(const std::filesystem::path& folder);

// Creates `file` with kPrivateFileMode, or closes an existing one to others; its content stays.
std::expected<void, std::string> make_private_file(const std::filesystem::path& file);

}  // namespace vv
