/*
 * Forwards a Forge merge to the installer-archive routine, with the repository fixed to Forge's.
 * The document is moved through both calls and comes back merged, or the routine's error comes
 * back unchanged.
 */
#include "minecraft/loader/forge.hpp"

#include "minecraft/loader/forge_installer.hpp"

namespace tarnwick {

Result<VersionMeta> Forge::merge(const GameConfig& config, VersionMeta meta,
                                 const Emitter* emitter) const {
  return install_forge(*this, config, std::move(meta), emitter);
}

Result<VersionMeta> install_forge(const Forge& loader, const GameConfig& config, VersionMeta meta,
                                  const Emitter* emitter) {
  return install_from_installer(kForgeRepository, loader.loader_version(), config, std::move(meta),
                                emitter);
}

}  // namespace tarnwick
