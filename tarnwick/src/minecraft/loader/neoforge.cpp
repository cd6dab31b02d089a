/*
 * Installs NeoForge by handing the loader's version and the vanilla document to the shared
 * installer routine, together with the NeoForge repository entry. The document is moved along, and
 * errors come back unchanged.
 */
#include "minecraft/loader/neoforge.hpp"

#include "minecraft/loader/forge_installer.hpp"

namespace tarnwick {

Result<VersionMeta> NeoForge::merge(const GameConfig& config, VersionMeta meta,
                                    const Emitter* emitter) const {
  return install_neoforge(*this, config, std::move(meta), emitter);
}

Result<VersionMeta> install_neoforge(const NeoForge& loader, const GameConfig& config,
                                     VersionMeta meta, const Emitter* emitter) {
  return install_from_installer(kNeoForgeRepository, loader.loader_version(), config,
                                std::move(meta), emitter);
}

}  // namespace tarnwick
