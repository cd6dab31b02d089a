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

// Bounds on one extraction: the content it writes in all, and the entries it looks at (folders
// and entries it skips included). Past a limit it fails with `Zip` "Archive <archive> unpacks to
// more than <max_bytes> bytes" or "Archive <archive> holds more than <max_entries> entries",
// before writing what lies beyond.
struct ExtractLimits {
  std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t max_entries = std::numeric_limits<std::uint64_t>::max();
};

// Far above any archive the engine unpacks: a native archive holds a few MiB in a few dozen
// entries, an installer archive some tens of MiB in a few thousand.
inline constexpr ExtractLimits kArchiveLimits{256ULL << 20, 10'000};

// Writes every entry below `destination` (created with its parents, as are the folders of files).
Result<> extract_zip_to_dir(const std::filesystem::path& archive, const std::filesystem::path& destination,
                            const ExtractLimits& limits = kArchiveLimits);

// The content of the entry named `name`, which must be UTF-8 (`IO` otherwise) and at most
// `max_size` bytes: a larger one fails with `Zip` "Entry '<name>' of archive <archive> is larger
// than <max_size> bytes" once that much is read. NotFound("File '<name>' in the ZIP archive")
// when there is none.
Result<std::string> read_zip_entry(const std::filesystem::path& archive, std::string_view name,
                                   std::uint64_t max_size);

// Writes the entry named `name` to `destination_file`, whose folder is created first (even when
// the entry turns out to be missing). NotFound("File '<name>' in the ZIP archive") when there is none.
Result<> extract_zip_file(const std::filesystem::path& archive, std::string_view name,
                          const std::filesystem::path& destination_file,
                          const ExtractLimits& limits = kArchiveLimits);

// Writes every entry below `folder` of the archive (leading "/" ignored on both sides) below
// `destination`, which is created first. NotFound("Directory '<folder>' in the ZIP archive")
// when no entry lies in the folder.
Result<> extract_zip_dir(const std::filesystem::path& archive, std::string_view folder,
                         const std::filesystem::path& destination,
                         const ExtractLimits& limits = kArchiveLimits);

}  // namespace tarnwick
