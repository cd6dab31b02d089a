#pragma once

#include <string>

#include "error.hpp"
#include "minecraft/config.hpp"
#include "minecraft/emitter.hpp"
#include "minecraft/loader/mod_loader.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// The Forge loader, installed from its installer archive on the Forge Maven repository; its address
// carries the version name.
class Forge final : public ModLoader {
 public:
  explicit Forge(std::string loader_version) : loader_version_(std::move(loader_version)) {}

  Result<VersionMeta> merge(const GameConfig& config, VersionMeta meta,
                            const Emitter* emitter) const override;
  std::string loader_version() const override { return loader_version_; }

 private:
  std::string loader_version_;
};

// The body of `Forge::merge`.
Result<VersionMeta> install_forge(const Forge& loader, const GameConfig& config, VersionMeta meta,
                                  const Emitter* emitter);

}  // namespace tarnwick
