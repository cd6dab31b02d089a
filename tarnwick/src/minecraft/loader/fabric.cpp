/*
 * Turns a version document into a Fabric one by handing it to the shared loader-service installer
 * together with Fabric's base address and display names. The merge method only supplies its stored
 * loader version; the emitter goes unused, so this layer reports no progress.
 */
#include "minecraft/loader/fabric.hpp"

#include <utility>

#include "minecraft/loader/loader_lists.hpp"
#include "minecraft/loader/loader_service.hpp"

namespace tarnwick {

Result<VersionMeta> Fabric::merge(const GameConfig& config, VersionMeta meta,
                                  const Emitter*) const {
  return install_fabric(loader_version_, config, std::move(meta));
}

Result<VersionMeta> install_fabric(std::string_view loader_version, const GameConfig& config,
                                   VersionMeta meta) {
  const LoaderService service{
      .base = service_base(config.endpoints.fabric_meta_base, kFabricApiPrefix),
      .loader_name = "Fabric Loader",
      .game_name = "Fabric",
  };
  return install_from_loader_service<FabricLoader>(service, loader_version, config,
                                                   std::move(meta));
}

}  // namespace tarnwick
