#pragma once

#include "error.hpp"
#include "minecraft/config.hpp"
#include "minecraft/emitter.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// Runs, one at a time and in order, the installer processors of `meta` that have not succeeded
// yet, marking each one that succeeds.
Result<> run_installer_processors(const GameConfig& config, VersionMeta& meta, const Emitter* emitter);

}  // namespace tarnwick
