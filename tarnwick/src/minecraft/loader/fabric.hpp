#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "error.hpp"
#include "minecraft/config.hpp"
#include "minecraft/loader/mod_loader.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// The path of the Fabric metadata service's interface below `Endpoints::fabric_meta_base`.
inline constexpr std::string_view kFabricApiPrefix = "v2/";

// The Fabric loader of one loader version, taken from the Fabric metadata service.
class Fabric final : public ModLoader {
 public:
  explicit Fabric(std::string loader_version) : loader_version_(std::move(loader_version)) {}

  // `install_fabric`; the emitter is not used.
  Result<VersionMeta> merge(const GameConfig& config, VersionMeta meta,
                            const Emitter* emitter) const override;
  std::string loader_version() const override { return loader_version_; }

 private:
  std::string loader_version_;
};

// Checks that the Fabric service lists `loader_version` and the document's game version, fetches
// the loader profile for both and merges it into `meta`. An unlisted loader version is
// `UnknownVersion` "Fabric Loader", an unlisted game version `UnknownVersion` "Fabric".
Result<VersionMeta> install_fabric(std::string_view loader_version, const GameConfig& config,
                                   VersionMeta meta);

}  // namespace tarnwick
