#include "minecraft/install.hpp"

#include <chrono>
#include <optional>
#include <vector>

#include <spdlog/spdlog.h>

#include "http/fetch.hpp"
#include "http/flush_rule.hpp"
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
#include "util/file_flush.hpp"
#include "util/json_file.hpp"
#include "util/parallel_pool.hpp"
#include "util/path_text.hpp"
#include "util/safe_path.hpp"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNativeListCapacity = 10;

// The stored document while it reads; else the vanilla document of the manifest, merged with the
// loader's profile and stored in its place. A manifest that cannot be fetched ends the install
// unless the stored document reads: the installed version then goes on from it.
Result<VersionMeta> resolve_version_meta(const GameConfig& config, const Emitter* emitter,
                                         const std::stop_token& stop) {
  const std::string& manifest_url = config.endpoints.version_manifest_url;
  auto manifest = http::fetch_json<VersionManifest>(manifest_url, *config.http_client, stop);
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

  auto meta = http::fetch_json<VersionMeta>(entry->url, *config.http_client, stop);
  if (!meta) return meta;
  if (config.loader) {
    const GameConfig without_loader = copy_without_loader(config);
    meta = config.loader->merge(without_loader, std::move(*meta), emitter);
    if (!meta) return meta;
  }
  if (auto written = write_json_file(stored, *meta, http::kReadCheckedDocument); !written) {
    return fail_with(std::move(written.error()));
  }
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

Result<JavaFileManifest> fetch_runtime_manifest(const GameConfig& config, std::string_view component,
                                                const std::stop_token& stop) {
  auto runtimes = http::fetch_json<JavaRuntimeIndex>(config.endpoints.java_runtime_list_url, *config.http_client, stop);
  if (!runtimes) return fail_with(std::move(runtimes.error()));
  auto manifest_url = select_java_component(*runtimes, component, config.platform);
  if (!manifest_url) return fail_with(std::move(manifest_url.error()));
  return http::fetch_json<JavaFileManifest>(*manifest_url, *config.http_client, stop);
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

// The regular files below `folder` (none when it is missing) changed at `since` or later.
std::vector<fs::path> files_changed_since(const fs::path& folder, fs::file_time_type since) {
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code entry_error;
    if (it->is_regular_file(entry_error) && it->last_write_time(entry_error) >= since) files.push_back(it->path());
  }
  return files;
}

}  // namespace

Result<> install_game(const GameConfig& config, const Emitter* emitter, const http::DownloadOptions& download_options) {
  if (!config.http_client) return fail_with(TarnwickError::fail(std::string(kNoHttpClient)));
  if (auto checked = check_data_folder(config); !checked) return checked;
  auto meta = resolve_version_meta(config, emitter, download_options.stop);
  if (!meta) return fail_with(std::move(meta.error()));

  auto asset_index = load_asset_index(config, meta->asset_index, download_options.stop);
  if (!asset_index) return fail_with(std::move(asset_index.error()));

  const fs::path natives_folder = safe_join(config.game_dir / "natives", config.game_version);
  auto natives_folder_empty = prepare_natives_folder(natives_folder);
  if (!natives_folder_empty) return fail_with(std::move(natives_folder_empty.error()));

  const JavaVersion java_version = meta->java_version.value_or(JavaVersion{});
  const fs::path runtime_folder = safe_join(runtimes_dir(config), java_version.component);
  auto runtime = fetch_runtime_manifest(config, java_version.component, download_options.stop);
  if (!runtime) return fail_with(std::move(runtime.error()));

  std::vector<NativeArchive> natives;
  natives.reserve(kNativeListCapacity);
  auto candidates = collect_downloads(*asset_index, *meta, runtime->files, runtime_folder, config,
                                      *natives_folder_empty, natives);
  if (!candidates) return fail_with(std::move(candidates.error()));
  if (auto logging = logging_config_candidate(*meta, config)) candidates->push_back(std::move(*logging));
  const std::vector<std::size_t> order = largest_first(*candidates);
  auto jobs = jobs_for(*candidates, order);
  // What the next launch could not find damaged reaches the disk in one flush at the end, before
  // the game can start (http/flush_rule.hpp): the downloads without a SHA-1 and the natives
  // unpacked now, the processors' outputs.
  std::vector<fs::path> unchecked = http::files_to_flush(jobs);
  const http::DownloadContext downloads{
      .client = *config.http_client, .progress = emitter, .options = download_options};
  if (auto downloaded = http::download_files(std::move(jobs), downloads); !downloaded) {
    return downloaded;
  }
  if (auto finished = finish_java_runtime(runtime->files, runtime_folder, config.platform); !finished) {
    return finished;
  }

  *candidates = {};
  copy_legacy_assets(*asset_index, config);

  if (auto unpacked = install_native_archives(natives, natives_folder, downloads); !unpacked) {
    return unpacked;
  }
  if (!natives.empty()) {
    for (const NativeArchive& archive : natives) {
      if (http::flushed_before_start(archive.sha1)) unchecked.emplace_back(archive.path);
    }
    for (fs::path& file : http::files_to_flush({}, {natives_folder})) unchecked.push_back(std::move(file));
  }

  const bool processes = meta->processors && !meta->processors->empty();
  // A second early: a file's time comes from a coarser clock.
  const fs::file_time_type processors_started = fs::file_time_type::clock::now() - std::chrono::seconds(1);
  if (auto processed = run_installer_processors(config, *meta, emitter, download_options.stop); !processed) {
    return processed;
  }
  if (processes) {
    // Their outputs are not listed: the files they changed under the libraries folder.
    for (fs::path& file : files_changed_since(config.game_dir / "libraries", processors_started)) {
      unchecked.push_back(std::move(file));
    }
  }
  // Flushed before the document that marks the processors done is written.
  if (!unchecked.empty()) {
    if (auto flushed = flush_files(unchecked, {config.game_dir, runtimes_dir(config)}); !flushed) return flushed;
  }
  return write_json_file(version_json_path(config), *meta, http::kReadCheckedDocument);
}

}  // namespace tarnwick
