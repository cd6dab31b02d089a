#pragma once

#include <string>
#include <string_view>

#include "error.hpp"
#include "minecraft/config.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// A loader metadata service (Fabric, Quilt): where it answers and how its errors name it.
struct LoaderService {
  std::string base;         // ends in "/", e.g. "https://meta.fabricmc.net/v2/"
  std::string loader_name;  // "Unknown <loader_name> version" for an unlisted loader version
  std::string game_name;    // "Unknown <game_name> version" for an unlisted game version
};

// `host_base` ("https://meta.fabricmc.net/") followed by `prefix` ("v2/"), with one "/" between.
std::string service_base(std::string_view host_base, std::string_view prefix);

// Fetches the service's loader list (entries of type `LoaderEntry`) and game list, finds the
// loader version and the document's `id` in them (exactly), fetches the loader profile for that
// pair and merges it into `meta`. Requests go through `config.http_client`. The loader version
// is looked up first, so it is the one reported when both are missing.
template <class LoaderEntry>
Result<VersionMeta> install_from_loader_service(const LoaderService& service,
                                                std::string_view loader_version,
                                                const GameConfig& config, VersionMeta meta);

}  // namespace tarnwick
