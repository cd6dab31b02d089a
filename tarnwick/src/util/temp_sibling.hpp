#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "error.hpp"

namespace tarnwick {

// A temporary sibling is a file or folder written beside its target under the name
// ".NAME.tmp-SUFFIX" (SUFFIX: letters and digits) and renamed onto the target once complete. Its
// writer holds an exclusive `flock` on it from its creation until it is renamed or removed, so a
// temporary sibling that nobody holds was left by a run that ended before finishing it.

// The name of a temporary sibling of `target_name` with `suffix`; the target's name is cut to
// keep the whole within the system's name limit.
std::string temp_sibling_name(std::string_view target_name, std::string_view suffix);

// Whether `name` has the form of a temporary sibling's name.
bool is_temp_sibling_name(std::string_view name);

// Takes the writer's lock on the temporary sibling just created at `fd` (waiting while a sweep
// looks at it). False when a sweep removed it before the lock was taken: the writer then makes
// another one. `IO` naming `path` when the lock cannot be taken.
Result<bool> hold_temp_sibling(int fd, const std::filesystem::path& path);

// Removes the temporary siblings directly inside `folder` that no writer holds (a folder with
// its content). A missing folder, and a sibling that cannot be removed, are passed over.
void remove_leftover_temp_siblings(const std::filesystem::path& folder);

}  // namespace tarnwick
