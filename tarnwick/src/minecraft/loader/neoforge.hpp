#pragma once

#include "minecraft/loader/forge_installer.hpp"
#include "minecraft/loader/versioned_loader.hpp"

namespace tarnwick {

// The NeoForge loader, installed from its installer archive on the NeoForge Maven repository; its
// address carries the loader version.
using NeoForge = VersionedLoader<kNeoForgeRepository, &install_from_installer>;

}  // namespace tarnwick
