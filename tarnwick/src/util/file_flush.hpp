#pragma once

#include <filesystem>
#include <set>
#include <vector>

#include "error.hpp"

namespace tarnwick {

// Waits until `files` and the folder entries that lead to them are on the disk: each file is
// flushed through its own descriptor (`fsync`; its write-back, started at its commit, has mostly
// ended by then), the files on all cores, then every folder from a file's parent up to the first
// of `roots` that holds it (only the parent when none does), each folder once. Nothing else that
// the system caches is written. `IO` naming the first file or folder that cannot be flushed; a
// file or folder missing by now, and a symbolic link's target, are passed over (a link is flushed
// with its folder). The files in `already_flushed` (normalised) are not flushed again; their folders
// are.
Result<> flush_files(const std::vector<std::filesystem::path>& files,
                     const std::vector<std::filesystem::path>& roots,
                     const std::set<std::filesystem::path>& already_flushed = {});

// Flushes one file through its own descriptor: false when it cannot be; true when it is flushed,
// gone or a symbolic link.
bool flush_file(const std::filesystem::path& file);

// Tests: called with every file and folder once it is flushed (nullptr: nobody).
using FlushObserver = void (*)(const std::filesystem::path&);
void observe_flushes(FlushObserver observer);

}  // namespace tarnwick
