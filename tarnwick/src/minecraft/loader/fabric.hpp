#pragma once

#include "minecraft/loader/loader_service.hpp"
#include "minecraft/loader/versioned_loader.hpp"

namespace tarnwick {

// The Fabric loader of one loader version, taken from the Fabric metadata service.
using Fabric = VersionedLoader<kFabricService, &install_from_loader_service>;

}  // namespace tarnwick
