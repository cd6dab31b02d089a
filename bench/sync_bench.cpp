// Synchronises a generated profile of realistic size, everything present with the listed
// digests, against a loopback launcher server, and reports medians of alternating runs:
//   (a) the warm synchronisation against hashing the same files on all cores, in the same run,
//       with the warm synchronisation of a one-file profile and the files hashed on one thread
//       beside it;
//   (b) with --launch=1, the warm launch through launch_probe (the real dispatcher) of that
//       profile against the same launch of a one-file profile, with the all-core hash of the
//       profile's files in the same rounds beside the difference.
//
//   sync_bench [--mods=240] [--mod-kib=4096] [--configs=400] [--config-max-bytes=4096]
//              [--rounds=5] [--launch=1] [--small-files=N]
//   sync_bench --cold=1 [--cold-mods=250] [--cold-configs=3000] [--curl-parallel=10] [--rounds=5]
//              [--single-thread-server | --nginx=/usr/sbin/nginx] [--server-cpus=N]
//
// --small-files=N stands for a profile of N small files and no mods (--mods=0 --configs=N):
// --small-files=100000 is the profile of many small configuration files.
//
// --cold=1 measures the first synchronisation of a large modded profile instead (--cold-mods
// jars of 50 KiB to 20 MiB, most of them small, and --cold-configs configuration files of up to
// 4 KiB) into an empty folder, against `curl --parallel --parallel-max N` fetching the same
// files (the listing included) from the same server, alternating, each run after an untimed
// `sync`: the times, the processor time of both and their peak resident memory. The server is
// the loopback server inside this process, the bench's one-thread server in a child process
// (--single-thread-server) or an nginx of its own (--nginx=PATH), both serving the files from a
// folder; --server-cpus=N puts such a server on the first N processors and the synchronisation
// and curl on the others.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_figures.hpp"
#include "bench_options.hpp"
#include "cpu_split.hpp"
#include "curl_batch.hpp"
#include "http/fetch.hpp"
#include "process_figures.hpp"
#include "server_processes.hpp"
#include "helpers/launcher_urls.hpp"
#include "helpers/sync_profile_files.hpp"
#include "support/launch_fixture.hpp"
#include "util/child_process.hpp"
#include "util/file_sha1.hpp"

namespace {

using bench::median;
using bench::seconds_since;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Files = std::map<std::string, std::string>;
constexpr double kMiB = 1 << 20;

struct Settings {
  long mods = 240;
  long mod_kib = 4096;
  long configs = 400;
  long config_max_bytes = 4096;
  long rounds = 5;
  long launch = 1;
  long small_files = 0;
  long cold = 0;
  long cold_mods = 250;
  long cold_configs = 3000;
  long curl_parallel = 10;
  long server_cpus = 0;  // processors of their own for a server process; 0: shared
  bool single_thread_server = false;
  std::string nginx;
  long serve_port = 0;        // set in the child that serves the folder on one thread
  std::string serve_folder;   // the same
  bool folder_server() const { return single_thread_server || !nginx.empty(); }
};

bool parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--single-thread-server") {
      settings.single_thread_server = true;
      continue;
    }
    if (arg.starts_with("--nginx=")) {
      settings.nginx = arg.substr(std::string_view("--nginx=").size());
      continue;
    }
    if (arg.starts_with("--serve-folder=")) {
      settings.serve_folder = arg.substr(std::string_view("--serve-folder=").size());
      continue;
    }
    if (!bench::read_number_option(argv[i], {{"--mods=", &settings.mods},
                                             {"--cold=", &settings.cold},
                                             {"--cold-mods=", &settings.cold_mods},
                                             {"--cold-configs=", &settings.cold_configs},
                                             {"--curl-parallel=", &settings.curl_parallel},
                                             {"--server-cpus=", &settings.server_cpus},
                                             {"--serve-port=", &settings.serve_port},
                                             {"--mod-kib=", &settings.mod_kib},
                                             {"--configs=", &settings.configs},
                                             {"--config-max-bytes=", &settings.config_max_bytes},
                                             {"--rounds=", &settings.rounds},
                                             {"--launch=", &settings.launch},
                                             {"--small-files=", &settings.small_files}})) {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return false;
    }
  }
  if (settings.small_files > 0) {
    settings.mods = 0;
    settings.configs = settings.small_files;
  }
  if (settings.folder_server() && (settings.cold == 0 || (settings.single_thread_server && !settings.nginx.empty()))) {
    std::fprintf(stderr, "--single-thread-server and --nginx go alone, with --cold=1\n");
    return false;
  }
  if (settings.server_cpus != 0 && !settings.folder_server()) {
    std::fprintf(stderr, "--server-cpus needs a server in a process of its own\n");
    return false;
  }
  return settings.mods >= 0 && settings.mod_kib > 0 && settings.configs >= 0 &&
         settings.cold_mods >= 0 && settings.cold_configs >= 0 && settings.curl_parallel > 0 &&
         settings.server_cpus >= 0 &&
         settings.config_max_bytes > 0 && settings.rounds > 0 &&
         settings.mods + settings.configs > 0;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Mods of random content and small configuration files, by path below the profile folder.
Files generate_profile(const Settings& settings) {
  std::mt19937_64 random(27);
  const auto content = [&](std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
      const std::uint64_t word = random();
      for (std::size_t k = 0; k < 8 && i + k < size; ++k)
        body[i + k] = static_cast<char>(word >> (8 * k));
    }
    return body;
  };
  Files files;
  for (long n = 0; n < settings.mods; ++n) {
    files["mods/generated-mod-" + std::to_string(n) + ".jar"] =
        content(static_cast<std::size_t>(settings.mod_kib) * 1024);
  }
  std::uniform_int_distribution<long> config_size(1, settings.config_max_bytes);
  // About a hundred files a folder, in twenty folders at least.
  const long folders = std::max(20L, settings.configs / 100);
  for (long n = 0; n < settings.configs; ++n) {
    files["config/generated/part-" + std::to_string(n % folders) + "/options-" + std::to_string(n) +
          ".toml"] = content(static_cast<std::size_t>(config_size(random)));
  }
  return files;
}

// Hashes every file on `threads` threads, the largest first; the time, or a negative one on a
// failure.
double hash_on(unsigned threads, const std::vector<fs::path>& files) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> failed{0};
  const auto start = Clock::now();
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
          if (!tarnwick::file_sha1_hex(files[i])) ++failed;
        }
      });
    }
  }
  const double seconds = seconds_since(start);
  return failed ? -1 : seconds;
}

double hash_on_all_cores(const std::vector<fs::path>& files) {
  return hash_on(std::max(1u, std::thread::hardware_concurrency()), files);
}

// A launcher server of its own for one profile (the listing's address is the same for all).
struct Profile {
  tarnwick::testing::TestServer server;
  vv::testing::LauncherServer launcher{server, "survie"};
  fs::path game_dir;

  fs::path folder() const { return game_dir / "profiles" / "survie"; }
  std::size_t file_requests() const {
    std::size_t count = 0;
    for (const auto& request : server.requests())
      count += request.path.starts_with("/www/BrinmoorLauncherV2/files/game/");
    return count;
  }
};

// One synchronisation of the profile; its time, or a negative one when it failed or fetched
// anything while `warm`.
double timed_sync(Profile& profile, tarnwick::http::Client& client, bool warm) {
  profile.server.clear_requests();
  const auto start = Clock::now();
  auto result = vv::sync_profile_files({.profile_dir = profile.folder(), .profile_id = "survie"},
                                       {.client = client,
                                        .emitter = tarnwick::Emitter{},
                                        .launcher_base = profile.launcher.base()});
  const double seconds = seconds_since(start);
  if (!result) {
    std::fprintf(stderr, "synchronisation failed: %s\n", result.error().debug().c_str());
    return -1;
  }
  if (warm && profile.file_requests() != 0) {
    std::fprintf(stderr, "the warm synchronisation fetched %zu files\n", profile.file_requests());
    return -1;
  }
  return seconds;
}

// Whether a process other than this one names `marker` in its command line.
bool process_naming(const std::string& marker) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string command_line((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    if (command_line.find(marker) != std::string::npos) return true;
  }
  return false;
}

// One launch through launch_probe; its time until the probe has answered and exited, or a
// negative one when it was refused. Waits for the started game to end before it returns.
double timed_launch(const Profile& profile, const tarnwick::Endpoints& endpoints,
                    const fs::path& request) {
  const std::vector<std::string> arguments = {
      "-u",
      "http_proxy",
      "-u",
      "HTTP_PROXY",
      "-u",
      "all_proxy",
      "-u",
      "ALL_PROXY",
      (fs::path(VOVIVEREVU_TOOLS_DIR) / "launch_probe").string(),
      "--request",
      request.string(),
      "--launcher-url",
      profile.launcher.base(),
      "--manifest-url",
      endpoints.version_manifest_url,
      "--runtime-index-url",
      endpoints.java_runtime_list_url,
      "--assets-base",
      endpoints.asset_objects_base,
      "--platform",
      "linux"};
  const auto start = Clock::now();
  auto ran = tarnwick::run_capturing({.program = "/usr/bin/env", .arguments = arguments});
  const double seconds = seconds_since(start);
  const auto game_gone_by = Clock::now() + std::chrono::seconds(30);
  while (process_naming(profile.game_dir.string()) && Clock::now() < game_gone_by) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ran || ran->exit_code != 0) {
    std::fprintf(stderr, "launch failed: %s\n",
                 ran ? ran->error.c_str() : ran.error().debug().c_str());
    return -1;
  }
  return seconds;
}

fs::path write_request(const Profile& profile, const fs::path& file) {
  vv::Json cfg = vv::testing::launch_request(profile.game_dir);
  cfg["after"] = "keep";
  std::ofstream(file) << vv::Json::object({{"cfg", cfg}}).dump();
  return file;
}


// The large modded profile of the cold mode: jars of 50 KiB to 20 MiB, far more small ones than
// large (sizes spread as a power of a uniform draw on a log scale), and small configuration files.
Files generate_cold_profile(const Settings& settings) {
  std::mt19937_64 random(46);
  const auto content = [&](std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
      const std::uint64_t word = random();
      for (std::size_t k = 0; k < 8 && i + k < size; ++k) body[i + k] = static_cast<char>(word >> (8 * k));
    }
    return body;
  };
  std::uniform_real_distribution<double> unit(0, 1);
  constexpr double kSmallest = 50 * 1024.0;
  constexpr double kLargest = 20 * 1024 * 1024.0;
  Files files;
  for (long n = 0; n < settings.cold_mods; ++n) {
    const double size = kSmallest * std::pow(kLargest / kSmallest, std::pow(unit(random), 1.3));
    files["mods/modded-" + std::to_string(n) + ".jar"] = content(static_cast<std::size_t>(size));
  }
  std::uniform_int_distribution<long> config_size(1, 4096);
  const long folders = std::max(20L, settings.cold_configs / 100);
  for (long n = 0; n < settings.cold_configs; ++n) {
    files["config/mod-" + std::to_string(n % folders) + "/settings-" + std::to_string(n) + ".toml"] =
        content(static_cast<std::size_t>(config_size(random)));
  }
  return files;
}

// The cold mode: first synchronisations of the large modded profile against curl, alternating.
int run_cold(const Settings& settings, const cpu_set_t* server_cpus, const fs::path& dir) {
  Files files = generate_cold_profile(settings);
  std::uint64_t bytes = 0;
  std::uint64_t mod_bytes = 0;
  std::size_t largest = 0;
  for (const auto& [path, content] : files) {
    bytes += content.size();
    if (path.starts_with("mods/")) mod_bytes += content.size();
    largest = std::max(largest, content.size());
  }
  std::printf("profile          %zu files, %.1f MiB (%ld mods, %.1f MiB, the largest %.1f MiB; %ld configuration files)\n",
              files.size(), static_cast<double>(bytes) / kMiB, settings.cold_mods,
              static_cast<double>(mod_bytes) / kMiB, static_cast<double>(largest) / kMiB, settings.cold_configs);

  auto local = std::make_unique<tarnwick::testing::TestServer>();
  auto launcher = std::make_unique<vv::testing::LauncherServer>(*local, "survie");
  const std::string origin = local->base_url();
  const std::string base = launcher->base();
  const int port = local->port();
  std::vector<std::string> urls{vv::profile_listing_url(base, "survie")};
  for (const auto& [path, content] : files) urls.push_back(vv::profile_file_url(base, "survie", path));
  launcher->put(std::move(files));
  files.clear();

  std::unique_ptr<bench::MirrorServer> server;
  if (settings.folder_server()) {
    // The same answers from a folder, on the same port: the listing as its folder's index.
    const fs::path served = dir / "served";
    tarnwick::http::ClientOptions options;
    options.proxy = "";
    options.document_limit = std::numeric_limits<std::uint64_t>::max();
    const auto copier = tarnwick::http::Client::create(options);
    for (std::size_t i = 0; i < urls.size(); ++i) {
      auto body = tarnwick::http::fetch_bytes(urls[i], *copier);
      if (!body) return 1;
      std::string path = i == 0 ? base.substr(origin.size()) + "/BrinmoorLauncherV2/files/index.html"
                                : urls[i].substr(origin.size());
      const fs::path file = served / path.substr(1);
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << *body;
    }
    launcher.reset();
    local.reset();
    if (!settings.nginx.empty()) {
      auto process = std::make_unique<bench::FolderServerProcess>();
      if (!bench::start_nginx(*process, settings.nginx, served, port, dir / "nginx", server_cpus)) {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
      }
      server = std::move(process);
    } else {
      auto child = std::make_unique<bench::ChildProcessServer>();
      if (!child->start(port, {"--serve-folder=" + served.string()}, server_cpus)) {
        std::fprintf(stderr, "the server process did not start\n");
        return 1;
      }
      server = std::move(child);
    }
  }

  tarnwick::http::ClientOptions client_options;
  client_options.proxy = "";
  const auto client = tarnwick::http::Client::create(client_options);
  const bool with_curl = bench::curl_has_parallel();
  std::vector<double> syncs, sync_cpu, sync_start, sync_peak, sync_after;
  std::vector<double> curls, curls_flushed, curl_cpu, curl_peak, server_sync_cpu, server_curl_cpu;
  std::vector<double> sync_machine, curl_machine, sha1sum_cpu;
  const auto server_seconds = [&] { return server ? server->processor_seconds() : 0.0; };
  for (long round = 0; round < settings.rounds; ++round) {
    const fs::path game_dir = dir / ("cold-" + std::to_string(round));
    ::sync();  // nothing left dirty by the runs before
    const double server_before = server_seconds();
    const bench::ProcessorTime before = bench::ProcessorTime::now();
    bench::ResidentMemory memory;
    memory.start();
    const double machine_before = bench::machine_busy_seconds();
    const auto start = Clock::now();
    auto result = vv::sync_profile_files(
        {.profile_dir = game_dir / "profiles" / "survie", .profile_id = "survie"},
        {.client = *client, .emitter = tarnwick::Emitter{}, .launcher_base = base});
    const double seconds = seconds_since(start);
    sync_machine.push_back(bench::machine_busy_seconds() - machine_before);
    if (!result) {
      std::fprintf(stderr, "synchronisation failed: %s\n", result.error().debug().c_str());
      return 1;
    }
    syncs.push_back(seconds);
    sync_cpu.push_back((bench::ProcessorTime::now() - before).self);
    server_sync_cpu.push_back(server_seconds() - server_before);
    sync_start.push_back(memory.at_start);
    sync_peak.push_back(bench::ResidentMemory::peak() - memory.at_start);
    sync_after.push_back(bench::ResidentMemory::now() - memory.at_start);
    fs::remove_all(game_dir);

    if (!with_curl) continue;
    const fs::path curl_dir = dir / ("curl-" + std::to_string(round));
    const double server_before_curl = server_seconds();
    const bench::CurlRun curl = bench::curl_fetch(urls, origin, curl_dir, settings.curl_parallel, dir / "curl-config");
    if (curl.seconds < 0) return 1;
    curls.push_back(curl.seconds);
    curls_flushed.push_back(curl.flushed_seconds);
    curl_cpu.push_back(curl.processor_seconds);
    sha1sum_cpu.push_back(curl.sha1sum_seconds);
    curl_machine.push_back(curl.machine_seconds);
    curl_peak.push_back(curl.peak_mb);
    server_curl_cpu.push_back(server_seconds() - server_before_curl);
    fs::remove_all(curl_dir);
  }
  const auto range = [](const std::vector<double>& values) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return std::to_string(*low).substr(0, 5) + "-" + std::to_string(*high).substr(0, 5);
  };
  std::printf("cold synchronisation into an empty folder (median of %ld, alternating with curl)\n", settings.rounds);
  std::printf("  server         %s\n", !settings.nginx.empty()         ? "nginx, four workers, sendfile"
                                      : settings.single_thread_server ? "a process of its own, one thread"
                                                                      : "inside this process");
  if (server_cpus) {
    std::printf("  processors     %d of its own for the server, the others for the synchronisation and curl\n",
                CPU_COUNT(server_cpus));
  }
  std::printf("  sync           %.3f s (%s)\n", median(syncs), range(syncs).c_str());
  if (with_curl) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < syncs.size(); ++i) ratios.push_back(syncs[i] / curls[i]);
    std::printf("  curl           %.3f s (%s; curl --parallel --parallel-max %ld, the same %zu requests)\n",
                median(curls), range(curls).c_str(), settings.curl_parallel, urls.size());
    std::printf("  sync/curl      %.3f (%s by round; goal: 1.1 at most)\n", median(ratios), range(ratios).c_str());
    // The synchronisation's time includes the flush of its files; curl's does not.
    std::vector<double> flushed_ratios;
    for (std::size_t i = 0; i < syncs.size(); ++i) flushed_ratios.push_back(syncs[i] / curls_flushed[i]);
    std::printf("  curl + flush   %.3f s (%s; curl, then syncfs of its folder's file system)\n", median(curls_flushed),
                range(curls_flushed).c_str());
    std::printf("  sync/(curl + flush) %.3f (%s by round)\n", median(flushed_ratios), range(flushed_ratios).c_str());
    std::printf("  processor      sync %.3f s, curl %.3f s; the server %.3f s and %.3f s%s\n", median(sync_cpu),
                median(curl_cpu), median(server_sync_cpu), median(server_curl_cpu),
                server ? "" : " (inside the sync's figure)");
    std::printf("  curl + SHA-1   %.3f s (curl's and sha1sum's over its files); sync / it %.2f\n",
                median(curl_cpu) + median(sha1sum_cpu), median(sync_cpu) / (median(curl_cpu) + median(sha1sum_cpu)));
    std::printf("  machine cpu    sync %.3f s, curl + flush %.3f s: %.2fx (every processor's busy time over each,\n"
                "                 the server's and the kernel's write-back of the files included)\n",
                median(sync_machine), median(curl_machine), median(sync_machine) / median(curl_machine));
    std::printf("  memory         sync: peak %.1f MB over the %.1f MB held before it (goal: 64 at most), %.1f MB after\n"
                "                 it (goal: 10 at most); curl: peak %.1f MB\n",
                median(sync_peak), median(sync_start), median(sync_after), median(curl_peak));
  } else {
    std::printf("  curl           not measured: no curl with --parallel on this machine\n");
  }
  std::printf("load average     %s (at the end)\n", load_average().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: sync_bench [--mods=N] [--mod-kib=K] [--configs=N] [--config-max-bytes=B]\n"
                 "                  [--rounds=R] [--launch=0|1] [--small-files=N]\n"
                 "       sync_bench --cold=1 [--cold-mods=N] [--cold-configs=N] [--curl-parallel=N] [--rounds=R]\n"
                 "                  [--single-thread-server | --nginx=PATH] [--server-cpus=N]\n");
    return 2;
  }
  if (settings.serve_port > 0) return bench::serve_folder_on_one_thread(settings.serve_folder, settings.serve_port);
  // Held apart before any thread starts, so that no thread of the synchronisation runs on the
  // server's processors.
  const std::optional<bench::CpuSplit> split = bench::CpuSplit::first(settings.server_cpus);
  if (settings.server_cpus > 0 && (!split || !bench::hold_to(split->rest))) {
    std::fprintf(stderr, "--server-cpus=%ld leaves no processor for the synchronisation\n", settings.server_cpus);
    return 2;
  }
  std::printf("load average     %s (at the start)\n", load_average().c_str());

  tarnwick::testing::TempDir dir;
  if (settings.cold != 0) return run_cold(settings, split ? &split->server : nullptr, dir.path());
  Profile large;
  Profile small;
  large.game_dir = dir.path() / "large";
  small.game_dir = dir.path() / "small";
  std::vector<fs::path> paths;
  std::uint64_t bytes = 0;
  {
    Files files = generate_profile(settings);
    for (const auto& [path, content] : files) {
      paths.push_back(large.folder() / path);
      bytes += content.size();
    }
    large.launcher.put(std::move(files));
  }
  small.launcher.put("config/options.txt", "fov:90");
  std::printf(
      "profile          %zu files, %.1f MiB (%ld mods of %ld KiB, %ld configuration files)\n",
      paths.size(), static_cast<double>(bytes) / kMiB, settings.mods, settings.mod_kib,
      settings.configs);

  tarnwick::http::ClientOptions client_options;
  client_options.proxy = "";
  const auto client = tarnwick::http::Client::create(client_options);
  const double cold = timed_sync(large, *client, false);
  if (cold < 0 || timed_sync(small, *client, false) < 0) return 1;
  std::printf("cold sync        %.3f s (into an empty folder, once)\n", cold);
  std::vector<std::pair<fs::path, std::uintmax_t>> sized;
  for (const auto& path : paths) sized.emplace_back(path, fs::file_size(path));
  std::stable_sort(sized.begin(), sized.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  paths.clear();
  for (const auto& [path, size] : sized) paths.push_back(path);

  // (a) Warm synchronisations and hashing the same files on all cores, alternating.
  std::vector<double> syncs;
  std::vector<double> hashes;
  std::vector<double> one_file;
  std::vector<double> one_thread_hashes;
  for (long round = 0; round < settings.rounds; ++round) {
    const double synced = timed_sync(large, *client, true);
    const double hashed = hash_on_all_cores(paths);
    const double baseline = timed_sync(small, *client, true);
    const double one_thread = hash_on(1, paths);
    if (synced < 0 || hashed < 0 || baseline < 0 || one_thread < 0) return 1;
    syncs.push_back(synced);
    hashes.push_back(hashed);
    one_file.push_back(baseline);
    one_thread_hashes.push_back(one_thread);
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("(a) warm synchronisation, everything present (median of %ld, alternating)\n",
              settings.rounds);
  std::printf("  sync           %.3f s (listing, walk, check of %zu files, clean-up)\n",
              median(syncs), paths.size());
  std::printf("  one-file sync  %.3f s (the same for a profile of one small file)\n",
              median(one_file));
  std::printf("  all-core hash  %.3f s (the same files, %u threads, largest first)\n",
              median(hashes), cores);
  std::printf("  one-thread     %.3f s (the same files hashed one after another)\n",
              median(one_thread_hashes));
  std::printf("  sync/hash      %.3f (goal: 2 at most)\n", median(syncs) / median(hashes));

  // (b) Warm launches of both profiles through launch_probe, alternating.
  if (settings.launch != 0) {
    tarnwick::testing::TestServer mirror_server;
    vv::testing::GameMirror game(mirror_server, dir.path());
    game.put_game({"-Dprobe.mode=silent"});
    const auto endpoints = game.endpoints();
    const fs::path large_request = write_request(large, dir.path() / "large.json");
    const fs::path small_request = write_request(small, dir.path() / "small.json");
    // The first launch of each installs the game.
    if (timed_launch(large, endpoints, large_request) < 0 ||
        timed_launch(small, endpoints, small_request) < 0) {
      return 1;
    }
    std::vector<double> large_launches;
    std::vector<double> small_launches;
    std::vector<double> launch_hashes;  // the floor of the difference on this machine now
    for (long round = 0; round < settings.rounds; ++round) {
      large.server.clear_requests();
      const double large_launch = timed_launch(large, endpoints, large_request);
      if (large.file_requests() != 0) {
        std::fprintf(stderr, "the warm launch fetched %zu profile files\n", large.file_requests());
        return 1;
      }
      const double small_launch = timed_launch(small, endpoints, small_request);
      const double hashed = hash_on_all_cores(paths);
      if (large_launch < 0 || small_launch < 0 || hashed < 0) return 1;
      large_launches.push_back(large_launch);
      small_launches.push_back(small_launch);
      launch_hashes.push_back(hashed);
    }
    std::printf(
        "(b) warm launch through launch_probe, game installed (median of %ld, alternating)\n",
        settings.rounds);
    std::printf("  large profile  %.3f s (%zu files, %.1f MiB)\n", median(large_launches),
                paths.size(), static_cast<double>(bytes) / kMiB);
    std::printf("  one-file       %.3f s\n", median(small_launches));
    std::printf("  difference     %.3f s (goal: 0.2 at most)\n",
                median(large_launches) - median(small_launches));
    std::printf("  all-core hash  %.3f s (the profile's files, in the same rounds)\n",
                median(launch_hashes));
  }
  std::printf("load average     %s (at the end)\n", load_average().c_str());
  return 0;
}
