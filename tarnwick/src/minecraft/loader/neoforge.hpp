#pragma once

#include <string>

#include "error.hpp"
#include "minecraft/config.hpp"
#include "minecraft/emitter.hpp"
#include "minecraft/loader/mod_loader.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// The NeoForge loader, installed from its installer archive on the NeoForge Maven repository; its
// address carries the loader version.
class NeoForge final : public ModLoader {
 public:
  explicit NeoForge(std::string loader_version) : loader_version_(std::move(loader_version)) {}

  Result<VersionMeta> merge(const GameConfig& config, VersionMeta meta,
                            const Emitter* emitter) const override;
  std::string loader_version() const override { return loader_version_; }

 private:
  std::string loader_version_;
};

// The body of `NeoForge::merge`.
Result<VersionMeta> install_neoforge(const NeoForge& loader, const GameConfig& config,
                                     VersionMeta meta, const Emitter* emitter);

}  // namespace tarnwick
