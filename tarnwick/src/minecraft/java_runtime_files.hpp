#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "error.hpp"
#include "minecraft/metadata/java_runtime.hpp"
#include "platform.hpp"

namespace tarnwick {

// What the downloads alone do not give a runtime: the folders of its `directory` entries and,
// on platforms other than Windows, the execute bit of the files marked `executable` and its
// `link` entries as symbolic links. A link whose target is absolute or resolves outside
// `runtime_folder` is not made (and one left by an earlier install is removed); a link already
// pointing at its target is kept. `IO` when a folder, mode or link cannot be made.
Result<> finish_java_runtime(const std::map<std::string, JavaRuntimeFile>& files,
                             const std::filesystem::path& runtime_folder, const Platform& platform);

}  // namespace tarnwick
