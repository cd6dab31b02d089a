#pragma once

#include <filesystem>
#include <optional>

namespace vv {

// The running program's file, as it was when first asked (the host asks at start). After a
// self-update has renamed a new file over it, /proc/self/exe names the replaced file, while this
// path names the new one.
const std::optional<std::filesystem::path>& program_path();

}  // namespace vv
