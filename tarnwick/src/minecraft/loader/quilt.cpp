/*
 * Installs Quilt by describing its metadata service, the configured address joined to the
 * interface path plus the names used in errors, and passing that with the loader version and
 * document to the shared routine. The emitter is ignored here.
 */
#include "minecraft/loader/quilt.hpp"

#include <utility>

#include "minecraft/loader/loader_lists.hpp"
#include "minecraft/loader/loader_service.hpp"

namespace tarnwick {

Result<VersionMeta> Quilt::merge(const GameConfig& config, VersionMeta meta, const Emitter*) const {
  return install_quilt(loader_version_, config, std::move(meta));
}

Result<VersionMeta> install_quilt(std::string_view loader_version, const GameConfig& config,
                                  VersionMeta meta) {
  const LoaderService service{
      .base = service_base(config.endpoints.quilt_meta_base, kQuiltApiPrefix),
      .loader_name = "Quilt Loader",
      .game_name = "Quilt",
  };
  return install_from_loader_service<QuiltLoader>(service, loader_version, config, std::move(meta));
}

}  // namespace tarnwick
