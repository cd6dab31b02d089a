#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "http/client.hpp"
#include "minecraft/config.hpp"
#include "minecraft/emitter.hpp"
#include "minecraft/loader/loader_lists.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// What tells one loader metadata service (Fabric, Quilt) from the other.
struct LoaderService {
  std::string Endpoints::*host_base;  // the service's address: "https://meta.fabricmc.net/"
  std::string_view api_prefix;        // its interface's path below that address: "v2/"
  std::string_view loader_name;       // "Unknown <loader_name> version": an unlisted loader version
  std::string_view game_name;         // "Unknown <game_name> version": an unlisted game version
  // The `version` of every entry of the list at `url`, in order; each entry is read whole as the
  // service's own record, so one that lacks a field fails the list.
  Result<std::vector<std::string>> (*fetch_loader_versions)(std::string_view url,
                                                            http::Client& client);
};

// The `version` of every entry of the JSON list at `url`, each entry read as an `Entry`.
template <class Entry>
Result<std::vector<std::string>> fetch_listed_versions(std::string_view url,
                                                       http::Client& client);

inline constexpr LoaderService kFabricService{
    .host_base = &Endpoints::fabric_meta_base,
    .api_prefix = "v2/",
    .loader_name = "Fabric Loader",
    .game_name = "Fabric",
    .fetch_loader_versions = &fetch_listed_versions<FabricLoader>,
};

inline constexpr LoaderService kQuiltService{
    .host_base = &Endpoints::quilt_meta_base,
    .api_prefix = "v3/",
    .loader_name = "Quilt Loader",
    .game_name = "Quilt",
    .fetch_loader_versions = &fetch_listed_versions<QuiltLoader>,
};

// `host_base` ("https://meta.fabricmc.net/") followed by `prefix` ("v2/"), with one "/" between.
std::string service_base(std::string_view host_base, std::string_view prefix);

// Fetches the service's loader list and game list, finds the loader version and the document's
// `id` in them (exactly), fetches the loader profile for that pair and merges it into `meta`.
// Requests go through `config.http_client`; the emitter is not used. The loader version is
// looked up first, so it is the one reported when both are missing.
Result<VersionMeta> install_from_loader_service(const LoaderService& service,
                                                std::string_view loader_version,
                                                const GameConfig& config, VersionMeta meta,
                                                const Emitter* emitter);

}  // namespace tarnwick
