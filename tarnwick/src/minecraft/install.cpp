#include "minecraft/install.hpp"

#include <chrono>
#include <optional>
#include <vector>

#include <spdlog/spdlog.h>

#include "http/fetch.hpp"
#include "minecraft/asset_index_store.hpp"
#include "minecraft/data_folder_check.hpp"
#include "minecraft/download_planning.hpp"
#include "minecraft/java_runtime_files.hpp"
#include "minecraft/java_runtime_selection.hpp"
#include "minecraft/logging_config.hpp"
#include "minecraft/metadata/asset_index.hpp"
#include "minecraft/metadata/java_runtime.hpp"
#include "minecraft/metadata/version_manifest.hpp"
#include "minecraft/metadata/version_meta.hpp"
#include "minecraft/native_archives.hpp"
#include "minecraft/processors.hpp"
#include "util/atomic_file.hpp"
#include "util/file_system_flush.hpp"
#include "util/flush_ahead.hpp"
#include "util/json_file.hpp"
#include "util/parallel_pool.hpp"
#include "util/path_text.hpp"
#include "util/safe_path.hpp"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNativeListCapacity = 10;
constexpr std::chrono::milliseconds kFlushAheadInterval{200};

// The stored document while it reads; else the vanilla document of the manifest, merged with the
// loader's profile and stored in its place. A manifest that cannot be fetched ends the install
// unless the stored document reads: the installed version then goes on from it.
Result<VersionMeta> resolve_version_meta(const GameConfig& config, const Emitter* emitter) {
  const std::string& manifest_url = config.endpoints.version_manifest_url;
  auto manifest = http::fetch_json<VersionManifest>(manifest_url, config.http_client);
  const fs::path stored = version_json_path(config);
  auto kept = read_stored_json_file<VersionMeta>(stored);
  if (!manifest) {
    if (!kept || !*kept) return fail_with(std::move(manifest.error()));
    spdlog::warn("The version manifest could not be fetched from {} ({}); the stored version document {} is used",
                 manifest_url, manifest.error().display(), path_text(stored));
    return std::move(**kept);
  }
  if (!kept) return fail_with(std::move(kept.error()));
  if (*kept) return std::move(**kept);

  const Version* entry = nullptr;
  for (const Version& version : manifest->versions) {
    if (version.id == config.game_version) {
      entry = &version;
      break;
    }
  }
  if (!entry) return fail_with(TarnwickError::unknown_version("Vanilla"));

  auto meta = http::fetch_json<VersionMeta>(entry->url, config.http_client);
  if (!meta) return meta;
  if (config.loader) {
    const GameConfig without_loader = copy_without_loader(config);
    meta = config.loader->merge(without_loader, std::move(*meta), emitter);
    if (!meta) return meta;
  }
  if (auto written = write_json_file(stored, *meta); !written) return fail_with(std::move(written.error()));
  return meta;
}

// Creates the natives folder when it is missing; true when it holds nothing.
Result<bool> prepare_natives_folder(const fs::path& folder) {
  std::error_code error;
  if (!fs::exists(folder, error)) {
    if (auto created = create_folders(folder); !created) return fail_with(std::move(created.error()));
  }
  fs::directory_iterator entries(folder, error);
  if (error) return fail_with(TarnwickError::io(error, folder));
  return entries == fs::directory_iterator();
}

Result<JavaFileManifest> fetch_runtime_manifest(const GameConfig& config, std::string_view component) {
  auto runtimes = http::fetch_json<JavaRuntimeIndex>(config.endpoints.java_runtime_list_url, config.http_client);
  if (!runtimes) return fail_with(std::move(runtimes.error()));
  auto manifest_url = select_java_component(*runtimes, component, config.platform);
  if (!manifest_url) return fail_with(std::move(manifest_url.error()));
  return http::fetch_json<JavaFileManifest>(*manifest_url, config.http_client);
}

// The downloads of the candidates whose file is missing or differs, in candidate order.
std::vector<http::DownloadJob> jobs_for(const std::vector<DownloadCandidate>& candidates,
                                       const std::vector<std::size_t>& order) {
  std::vector<std::optional<http::DownloadJob>> found(candidates.size());
  ParallelPool::shared().for_each_index(order.size(), [&](std::size_t i) {
    found[order[i]] = needs_download(candidates[order[i]]);
  });
  std::vector<http::DownloadJob> jobs;
  for (auto& job : found) {
    if (job) jobs.push_back(std::move(*job));
  }
  return jobs;
}

// The downloads of the install, the file systems they write flushed every `kFlushAheadInterval`
// meanwhile: the flush at the install's end then waits for little more than the last files.
Result<> download_flushing_ahead(std::vector<http::DownloadJob> jobs, const Emitter* emitter,
                                 const GameConfig& config, const http::DownloadOptions& download_options) {
  std::optional<FlushAhead> flushing;
  if (!jobs.empty()) flushing.emplace(std::vector<fs::path>{config.game_dir, runtimes_dir(config)}, kFlushAheadInterval);
  return http::download_files(std::move(jobs), emitter, config.http_client, download_options);
}

}  // namespace

Result<> install_game(const GameConfig& config, const Emitter* emitter, const http::DownloadOptions& download_options) {
  if (auto checked = check_data_folder(config); !checked) return checked;
  auto meta = resolve_version_meta(config, emitter);
  if (!meta) return fail_with(std::move(meta.error()));

  auto asset_index = load_asset_index(config, meta->asset_index);
  if (!asset_index) return fail_with(std::move(asset_index.error()));

  const fs::path natives_folder = safe_join(config.game_dir / "natives", config.game_version);
  auto natives_folder_empty = prepare_natives_folder(natives_folder);
  if (!natives_folder_empty) return fail_with(std::move(natives_folder_empty.error()));

  const JavaVersion java_version = meta->java_version.value_or(JavaVersion{});
  const fs::path runtime_folder = safe_join(runtimes_dir(config), java_version.component);
  auto runtime = fetch_runtime_manifest(config, java_version.component);
  if (!runtime) return fail_with(std::move(runtime.error()));

  std::vector<NativeArchive> natives;
  natives.reserve(kNativeListCapacity);
  auto candidates = collect_downloads(*asset_index, *meta, runtime->files, runtime_folder, config,
                                      *natives_folder_empty, natives);
  if (!candidates) return fail_with(std::move(candidates.error()));
  if (auto logging = logging_config_candidate(*meta, config)) candidates->push_back(std::move(*logging));
  const std::vector<std::size_t> order = largest_first(*candidates);
  auto jobs = jobs_for(*candidates, order);
  // Downloads, unpacked natives and processor outputs reach the disk in one flush at the end,
  // before the game can start; an install that writes none of them has nothing to flush.
  const bool flush = !jobs.empty() || !natives.empty() || (meta->processors && !meta->processors->empty());
  if (auto downloaded = download_flushing_ahead(std::move(jobs), emitter, config, download_options);
      !downloaded) {
    return downloaded;
  }
  if (auto finished = finish_java_runtime(runtime->files, runtime_folder, config.platform); !finished) {
    return finished;
  }

  *candidates = {};
  copy_legacy_assets(*asset_index, config);

  if (auto unpacked = install_native_archives(natives, natives_folder, emitter, config.http_client, download_options);
      !unpacked) {
    return unpacked;
  }

  if (auto processed = run_installer_processors(config, *meta, emitter, download_options.stop); !processed) {
    return processed;
  }
  if (auto written = write_json_file(version_json_path(config), *meta); !written) return written;
  if (!flush) return {};
  return flush_file_systems({config.game_dir, runtimes_dir(config)});
}

}  // namespace tarnwick
