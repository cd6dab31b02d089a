#include "minecraft/loader/loader_service.hpp"

#include <algorithm>
#include <vector>

#include "http/fetch.hpp"
#include "minecraft/loader/loader_lists.hpp"
#include "minecraft/loader/profile.hpp"
#include "minecraft/loader/profile_merge.hpp"
#include "util/url.hpp"

namespace tarnwick {
namespace {

template <class Entry>
const Entry* find_version(const std::vector<Entry>& entries, std::string_view version) {
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [&](const Entry& entry) { return entry.version == version; });
  return found == entries.end() ? nullptr : &*found;
}

}  // namespace

std::string service_base(std::string_view host_base, std::string_view prefix) {
  std::string base(host_base);
  if (!base.ends_with('/')) base.push_back('/');
  return base + std::string(prefix);
}

template <class LoaderEntry>
Result<VersionMeta> install_from_loader_service(const LoaderService& service,
                                                std::string_view loader_version,
                                                const GameConfig& config, VersionMeta meta) {
  auto loaders = http::fetch_json<std::vector<LoaderEntry>>(service.base + "versions/loader",
                                                            config.http_client);
  if (!loaders) return fail_with(std::move(loaders.error()));
  auto games = http::fetch_json<std::vector<GameVersionEntry>>(service.base + "versions/game",
                                                               config.http_client);
  if (!games) return fail_with(std::move(games.error()));

  const LoaderEntry* loader = find_version(*loaders, loader_version);
  if (!loader) return fail_with(TarnwickError::unknown_version(service.loader_name));
  const GameVersionEntry* game = find_version(*games, meta.id);
  if (!game) return fail_with(TarnwickError::unknown_version(service.game_name));

  const std::string profile_url = service.base + "versions/loader/" +
                                  encode_path_segment(game->version) + "/" +
                                  encode_path_segment(loader->version) + "/profile/json";
  auto profile = http::fetch_json<CustomMeta>(profile_url, config.http_client);
  if (!profile) return fail_with(std::move(profile.error()));

  std::vector<Library> loader_libraries;
  loader_libraries.reserve(profile->libraries.size());
  for (const LoaderLibrary& entry : profile->libraries) {
    if (auto library = convert_profile_library(entry))
      loader_libraries.push_back(std::move(*library));
  }
  merge_profile_into_meta(meta, *profile, std::move(loader_libraries));
  return meta;
}

template Result<VersionMeta> install_from_loader_service<FabricLoader>(const LoaderService&,
                                                                       std::string_view,
                                                                       const GameConfig&,
                                                                       VersionMeta);
template Result<VersionMeta> install_from_loader_service<QuiltLoader>(const LoaderService&,
                                                                      std::string_view,
                                                                      const GameConfig&,
                                                                      VersionMeta);

}  // namespace tarnwick
