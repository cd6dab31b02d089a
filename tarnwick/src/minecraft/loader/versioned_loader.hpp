#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "error.hpp"
#include "minecraft/config.hpp"
#include "minecraft/emitter.hpp"
#include "minecraft/loader/mod_loader.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// A mod loader of one loader version whose merge is `Install` run with the table entry `Source`
// that tells the loader from its twin. Every entry makes a loader type of its own.
template <const auto& Source, auto Install>
class VersionedLoader final : public ModLoader {
 public:
  explicit VersionedLoader(std::string loader_version)
      : loader_version_(std::move(loader_version)) {}

  Result<VersionMeta> merge(const GameConfig& config, VersionMeta meta,
                            const Emitter* emitter) const override {
    return Install(Source, loader_version_, config, std::move(meta), emitter);
  }
  std::string loader_version() const override { return loader_version_; }

 private:
  std::string loader_version_;
};

}  // namespace tarnwick
