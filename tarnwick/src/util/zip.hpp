#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "error.hpp"

namespace tarnwick {

// Reading ZIP archives (jar files) on disk. Entry names are compared byte for byte as stored
// (a name flagged as UTF-8 is seen in composed form); a name ending in "/" or "\" is a folder
// entry. Every file is written through a temporary sibling and renamed into place, and only
// below its destination: an entry name is reduced to its plain components (`safe_relative_path`).
// Methods: stored, deflate, bzip2, LZMA, XZ, zstd; any other method fails with `Zip`.
// Errors: `IO` for files and folders and for damaged entry data, `Zip` for an unreadable
// archive directory or entry, `NotFound` for a missing entry or folder. The first failure ends
// the call; what was written before stays.

// Bounds on what one extraction writes: the entries' content in all, and the entries (folders
// included).
struct ExtractLimits {
  std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t max_entries = std::numeric_limits<std::uint64_t>::max();
};

// Writes every entry below `destination` (created with its parents, as are the folders of files).
// Past a limit it fails with `Zip` "Archive <archive> unpacks to more than <max_bytes> bytes" or
// "Archive <archive> holds more than <max_entries> entries", before writing what lies beyond.
Result<> extract_zip_to_dir(const std::filesystem::path& archive, const std::filesystem::path& destination,
                            const ExtractLimits& limits = {});

// The content of the entry named `name`, which must be UTF-8 (`IO` otherwise).
// NotFound("File '<name>' in the ZIP archive") when there is none.
Result<std::string> read_zip_entry(const std::filesystem::path& archive, std::string_view name);

// Writes the entry named `name` to `destination_file`, whose folder is created first (even when
// the entry turns out to be missing). NotFound("File '<name>' in the ZIP archive") when there is none.
Result<> extract_zip_file(const std::filesystem::path& archive, std::string_view name,
                          const std::filesystem::path& destination_file);

// Writes every entry below `folder` of the archive (leading "/" ignored on both sides) below
// `destination`, which is created first. NotFound("Directory '<folder>' in the ZIP archive")
// when no entry lies in the folder.
Result<> extract_zip_dir(const std::filesystem::path& archive, std::string_view folder,
                         const std::filesystem::path& destination);

}  // namespace tarnwick
