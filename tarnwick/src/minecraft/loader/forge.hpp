#pragma once

#include "minecraft/loader/forge_installer.hpp"
#include "minecraft/loader/versioned_loader.hpp"

namespace tarnwick {

// The Forge loader, installed from its installer archive on the Forge Maven repository; its address
// carries the version name.
using Forge = VersionedLoader<kForgeRepository, &install_from_installer>;

}  // namespace tarnwick
