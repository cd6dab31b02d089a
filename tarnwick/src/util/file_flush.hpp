#pragma once

#include <filesystem>
#include <vector>

#include "error.hpp"

namespace tarnwick {

// Waits until `files` and the folder entries that lead to them are on the disk: each file is
// flushed through its own descriptor (`fsync`; its write-back, started at its commit, has mostly
// ended by then), up to 128 at once, then every folder from a file's parent up to the first
// of `roots` that holds it (only the parent when none does), each folder once. Nothing else that
// the system caches is written. `IO` naming the first file or folder that cannot be flushed; a
// file or folder missing by now, and a symbolic link's target, are passed over (a link is flushed
// with its folder).
Result<> flush_files(const std::vector<std::filesystem::path>& files,
                     const std::vector<std::filesystem::path>& roots);

}  // namespace tarnwick
