#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "minecraft/config.hpp"
#include "minecraft/emitter.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// A processor's command-line arguments from its templates: "[coordinate]" becomes the
// coordinate's path below `libraries_dir`; "{KEY}" becomes the `client` value of that data entry
// (itself resolved when it is a bracketed coordinate); anything else, and whatever cannot be
// resolved, stays as it is.
std::vector<std::string> map_processor_args(const std::vector<std::string>& templates,
                                            const std::map<std::string, Data>& data,
                                            const std::filesystem::path& libraries_dir);

// The class named by the first "Main-Class:" line of a jar manifest, trimmed.
std::optional<std::string> manifest_main_class(std::string_view manifest);

// Runs, one at a time and in document order, every processor of `meta` for the client that has
// not succeeded yet, and marks each one that succeeds. The first failure ends the call:
// NotFound("Forge Installer Data") for processors without a data map, the error of the
// coordinate or of the jar's manifest, NotFound("Main-Class of processor"), `IO` when Java
// cannot be run, Fail("Processor failed: <standard error>") for a non-zero exit. A processor
// still running after `config.processor_time_limit` is ended: Fail("Processor timed out: <path
// of its jar>"); a request of `stop` ends it too: Fail(kStoppedOnRequest).
Result<> run_installer_processors(const GameConfig& config, VersionMeta& meta, const Emitter* emitter,
                                  std::stop_token stop = {});

}  // namespace tarnwick
