#pragma once

#include "minecraft/loader/loader_service.hpp"
#include "minecraft/loader/versioned_loader.hpp"

namespace tarnwick {

// The Quilt loader of one loader version, taken from the Quilt metadata service.
using Quilt = VersionedLoader<kQuiltService, &install_from_loader_service>;

}  // namespace tarnwick
