#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "http/download_job.hpp"
#include "util/atomic_file.hpp"

namespace tarnwick::http {

// What a launch waits for the disk to hold before the game starts.
//
// A launch flushes exactly what the next launch could not find damaged. The next launch checks
// every file that has a SHA-1 against it (the install's check of its downloads, the profile
// synchronisation's check of the listed hashes) and fetches again what differs; the stored version
// documents and the asset index are read before use and fetched again when they do not read (or
// differ from the asset index's SHA-1). Whatever a power loss does to those (a file cut to zero,
// zeros at full length, a lost rename or folder entry), the next launch repairs, so they are left
// to the kernel's own write-back and the player does not wait for the disk to take them. What the
// next launch takes as it finds it is flushed, with the folders that lead to it: a download without
// a SHA-1 (up to date once it exists), the unpacked natives (unpacked only into an empty folder), a
// processor's outputs (marked done in the stored version document, which is written after their
// flush) and the settings store (on the disk before its rename).

// True when a download of this SHA-1 (empty: none) is flushed before the game starts.
constexpr bool flushed_before_start(std::string_view sha1) { return sha1.empty(); }

// How a download's content is committed: the write-back of a file that the launch flushes starts at
// once, so that its flush overlaps the other downloads; any other is left to the kernel.
constexpr TempSiblingFile::Sync download_commit(std::string_view sha1) {
  return flushed_before_start(sha1) ? TempSiblingFile::Sync::Started : TempSiblingFile::Sync::None;
}

// How a stored document that is read before use (a version document, the asset index) is written.
inline constexpr TempSiblingFile::Sync kReadCheckedDocument = TempSiblingFile::Sync::None;

// The files of a batch that the launch flushes: the targets of `jobs` without a SHA-1 and every
// regular file below `unpacked` (folders the launch has just unpacked; a missing one holds none).
std::vector<std::filesystem::path> files_to_flush(const std::vector<DownloadJob>& jobs,
                                                  const std::vector<std::filesystem::path>& unpacked = {});

}  // namespace tarnwick::http
