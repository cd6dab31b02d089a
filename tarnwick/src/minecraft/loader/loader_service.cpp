/*
 * Builds a modded version document from a loader metadata service. Two list requests confirm that
 * the loader and game versions exist, a third fetches the profile for that pair, and its libraries
 * are converted and merged into the vanilla document. The first failure ends the run, and since
 * the document is held by value, the caller never sees it half merged.
 */
#include "minecraft/loader/loader_service.hpp"

#include <algorithm>
#include <utility>

#include "http/fetch.hpp"
#include "minecraft/loader/profile.hpp"
#include "minecraft/loader/profile_merge.hpp"
#include "util/url.hpp"

namespace tarnwick {
namespace {

bool listed(const std::vector<std::string>& versions, std::string_view version) {
  return std::ranges::find(versions, version) != versions.end();
}

}  // namespace

template <class Entry>
Result<std::vector<std::string>> fetch_listed_versions(std::string_view url,
                                                       http::Client& client) {
  auto entries = http::fetch_json<std::vector<Entry>>(url, client);
  if (!entries) return fail_with(std::move(entries.error()));
  std::vector<std::string> versions;
  versions.reserve(entries->size());
  for (Entry& entry : *entries) versions.push_back(std::move(entry.version));
  return versions;
}

// The template's body is visible only in this source file, so the instances whose addresses the
// header's service entries take must be created here; a service with another entry type needs its
// own line.
template Result<std::vector<std::string>> fetch_listed_versions<FabricLoader>(
    std::string_view, http::Client&);
template Result<std::vector<std::string>> fetch_listed_versions<QuiltLoader>(
    std::string_view, http::Client&);

// A base of "host" or "host/" with the prefix "v2/" gives "host/v2/" either way. The prefix must
// bring its own final slash, because paths such as "versions/loader" are appended directly.
std::string service_base(std::string_view host_base, std::string_view prefix) {
  std::string base(host_base);
  if (!base.ends_with('/')) base.push_back('/');
  return base + std::string(prefix);
}

Result<VersionMeta> install_from_loader_service(const LoaderService& service,
                                                std::string_view loader_version,
                                                const GameConfig& config, VersionMeta meta,
                                                const Emitter*) {
  const std::string base = service_base(config.endpoints.*service.host_base, service.api_prefix);
  auto loaders = service.fetch_loader_versions(base + "versions/loader", *config.http_client);
  if (!loaders) return fail_with(std::move(loaders.error()));
  auto games = fetch_listed_versions<GameVersionEntry>(base + "versions/game", *config.http_client);
  if (!games) return fail_with(std::move(games.error()));

  // Both lists are already fetched at this point, so a failed request for the game list is
  // reported before an unknown loader version.
  if (!listed(*loaders, loader_version)) {
    return fail_with(TarnwickError::unknown_version(std::string(service.loader_name)));
  }
  if (!listed(*games, meta.id)) {
    return fail_with(TarnwickError::unknown_version(std::string(service.game_name)));
  }

  const std::string profile_url = base + "versions/loader/" + encode_path_segment(meta.id) + "/" +
                                  encode_path_segment(loader_version) + "/profile/json";
  auto profile = http::fetch_json<CustomMeta>(profile_url, *config.http_client);
  if (!profile) return fail_with(std::move(profile.error()));

  std::vector<Library> loader_libraries;
  loader_libraries.reserve(profile->libraries.size());
  // Entries that do not convert are left out of the appended libraries, yet the merge still gets
  // the whole profile, so they can displace vanilla libraries.
  for (const LoaderLibrary& entry : profile->libraries) {
    if (auto library = convert_profile_library(entry))
      loader_libraries.push_back(std::move(*library));
  }
  merge_profile_into_meta(meta, *profile, std::move(loader_libraries));
  return meta;
}

}  // namespace tarnwick
