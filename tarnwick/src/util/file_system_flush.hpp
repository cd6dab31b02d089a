#pragma once

#include <filesystem>
#include <vector>

#include "error.hpp"

namespace tarnwick {

// Writes everything that the system still caches for the file systems holding `folders` to the
// disk (`syncfs`), once per file system, and waits for it. `IO` naming the folder whose file
// system could not be opened or written; a missing folder is passed over.
Result<> flush_file_systems(const std::vector<std::filesystem::path>& folders);

}  // namespace tarnwick
