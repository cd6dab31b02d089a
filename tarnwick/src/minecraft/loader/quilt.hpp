#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "error.hpp"
#include "minecraft/config.hpp"
#include "minecraft/loader/mod_loader.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// The path of the Quilt metadata service's interface below `Endpoints::quilt_meta_base`.
inline constexpr std::string_view kQuiltApiPrefix = "v3/";

// The Quilt loader of one loader version, taken from the Quilt metadata service.
class Quilt final : public ModLoader {
 public:
  explicit Quilt(std::string loader_version) : loader_version_(std::move(loader_version)) {}

  // `install_quilt`; the emitter is not used.
  Result<VersionMeta> merge(const GameConfig& config, VersionMeta meta,
                            const Emitter* emitter) const override;
  std::string loader_version() const override { return loader_version_; }

 private:
  std::string loader_version_;
};

// Checks that the Quilt service lists `loader_version` and the document's game version, fetches
// the loader profile for both and merges it into `meta`. An unlisted loader version is
// `UnknownVersion` "Quilt Loader", an unlisted game version `UnknownVersion` "Quilt".
Result<VersionMeta> install_quilt(std::string_view loader_version, const GameConfig& config,
                                  VersionMeta meta);

}  // namespace tarnwick
