// Installs a generated game version of realistic size from the loopback server, then installs
// it again with everything in place:
//   (a) the fresh install against the ideal of a full download window: requests x latency / 10;
//   (b) the re-verify (no downloads) as bytes hashed per second against one core's SHA-1 speed
//       times the number of cores.
//
//   install_bench [--assets=3500] [--libraries=100] [--runtime-files=60] [--min-kib=1]
//                 [--max-kib=64] [--latency-ms=20]

#include "bench_options.hpp"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "http/client.hpp"
#include "minecraft/download_planning.hpp"
#include "minecraft/install.hpp"
#include "support/samples.hpp"
#include "support/test_mirror.hpp"
#include "support/test_server.hpp"
#include "util/parallel_pool.hpp"
#include "util/sha1_hasher.hpp"

namespace {

using namespace tarnwick;
using Clock = std::chrono::steady_clock;

constexpr int kVerifyRounds = 5;

struct Settings {
  long assets = 3500;
  long libraries = 100;
  long runtime_files = 60;
  long min_kib = 1;
  long max_kib = 64;
  long latency_ms = 20;
};

bool parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!bench::read_number_option(arg, {{"--assets=", &settings.assets},
                                         {"--libraries=", &settings.libraries},
                                         {"--runtime-files=", &settings.runtime_files},
                                         {"--min-kib=", &settings.min_kib},
                                         {"--max-kib=", &settings.max_kib},
                                         {"--latency-ms=", &settings.latency_ms}})) {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return false;
    }
  }
  return settings.assets >= 0 && settings.libraries >= 0 && settings.runtime_files >= 0 && settings.min_kib > 0 &&
         settings.max_kib >= settings.min_kib && settings.latency_ms >= 0;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Bytes per second that one core hashes from memory.
double single_core_sha1_speed() {
  std::string buffer(64 << 20, '\0');
  std::mt19937_64 random(7);
  for (char& c : buffer) c = static_cast<char>(random());
  std::uint64_t hashed = 0;
  const auto start = Clock::now();
  while (seconds_since(start) < 1.0) {
    Sha1Hasher hasher;
    hasher.update(buffer);
    hasher.hex_digest();
    hashed += buffer.size();
  }
  return static_cast<double>(hashed) / seconds_since(start);
}

struct Mirror {
  testing::MirrorVersion version;
  AssetIndexFile index;
  JavaFileManifest runtime;
  std::uint64_t bytes = 0;  // of every file the install keeps
  long files = 0;
};

Mirror build_mirror(testing::TestMirror& mirror, const Settings& settings) {
  std::mt19937_64 random(42);
  std::uniform_int_distribution<long> size_kib(settings.min_kib, settings.max_kib);
  const auto content = [&](std::size_t size) {
    std::string body(size, '\0');
    for (char& c : body) c = static_cast<char>(random());
    return body;
  };

  Mirror out{mirror.modern_version("bench"), {}, {}, 0, 0};
  VersionMeta& meta = out.version.meta;
  std::string client = content(8 << 20);
  out.bytes += client.size();
  mirror.set_client_jar(out.version, std::move(client));
  ++out.files;

  AssetIndexFile index;
  for (long n = 0; n < settings.assets; ++n) {
    const AssetObject object = mirror.serve_asset_object(content(static_cast<std::size_t>(size_kib(random)) * 1024));
    index.objects["minecraft/generated/" + std::to_string(n) + ".ogg"] = object;
    out.bytes += object.size;
    ++out.files;
  }
  meta.asset_index = mirror.put_asset_index("bench", index);
  out.index = std::move(index);

  meta.libraries.clear();
  for (long n = 0; n < settings.libraries; ++n) {
    Library library;
    library.name = "com.example.bench:library-" + std::to_string(n) + ":1.0";
    const File file = mirror.serve_maven_library(library.name, content(static_cast<std::size_t>(size_kib(random)) * 1024 * 4));
    out.bytes += static_cast<std::uint64_t>(file.size);
    ++out.files;
    library.downloads = LibraryDownloads{file, std::nullopt};
    meta.libraries.push_back(std::move(library));
  }
  mirror.put_version(out.version);

  testing::MirrorRuntime runtime = mirror.standard_runtime("java-runtime-gamma");
  for (long n = 0; n < settings.runtime_files; ++n) {
    const std::string key = "lib/generated/file-" + std::to_string(n);
    const File file = mirror.serve_file("/runtime-files/bench/" + std::to_string(n),
                                        content(static_cast<std::size_t>(size_kib(random)) * 1024 * 8));
    out.bytes += static_cast<std::uint64_t>(file.size);
    ++out.files;
    runtime.manifest.files[key] = JavaRuntimeFile{
        "file", JavaRuntimeFileDownloads{std::nullopt, FileMap{file.sha1, static_cast<std::uint64_t>(file.size), file.url}},
        false, std::nullopt};
  }
  mirror.put_runtime("java-runtime-gamma", runtime);
  out.runtime = std::move(runtime.manifest);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: install_bench [--assets=N] [--libraries=N] [--runtime-files=N] [--min-kib=K] "
                 "[--max-kib=K] [--latency-ms=L]\n");
    return 2;
  }

  testing::TestServer server;
  testing::TempDir dir;
  testing::TestMirror mirror(server);
  const Mirror generated = build_mirror(mirror, settings);

  http::ClientOptions client_options;
  client_options.proxy = "";
  GameConfig config;
  config.game_dir = dir.path() / "data";
  config.game_version = "bench";
  config.http_client = http::Client::create(client_options);
  config.endpoints = mirror.endpoints();

  server.set_latency(std::chrono::milliseconds(settings.latency_ms));
  auto start = Clock::now();
  auto fresh = install_game(config);
  const double fresh_seconds = seconds_since(start);
  if (!fresh) {
    std::fprintf(stderr, "install failed: %s\n", fresh.error().debug().c_str());
    return 1;
  }
  const std::size_t requests = server.requests().size();

  // The best of a few rounds: the whole second install, and its SHA-1 pass alone.
  server.set_latency(std::chrono::milliseconds(0));
  double verify_seconds = 1e9;
  double pass_seconds = 1e9;
  std::size_t verify_requests = 0;
  for (int round = 0; round < kVerifyRounds; ++round) {
    server.clear_requests();
    start = Clock::now();
    auto again = install_game(config);
    verify_seconds = std::min(verify_seconds, seconds_since(start));
    if (!again) {
      std::fprintf(stderr, "second install failed: %s\n", again.error().debug().c_str());
      return 1;
    }
    verify_requests = server.requests().size();

    std::vector<NativeArchive> natives;
    auto candidates = collect_downloads(generated.index, generated.version.meta, generated.runtime.files,
                                        runtimes_dir(config) / "java-runtime-gamma", config, false, natives);
    if (!candidates) return 1;
    std::atomic<std::size_t> jobs{0};
    start = Clock::now();
    ParallelPool::shared().for_each_index(candidates->size(), [&](std::size_t i) {
      if (needs_download((*candidates)[i])) ++jobs;
    });
    pass_seconds = std::min(pass_seconds, seconds_since(start));
    if (jobs != 0) return 1;
  }
  // The pass does not hash the client jar: `collect_downloads` does, on its own thread.
  const std::uint64_t pass_bytes = generated.bytes - generated.version.meta.downloads.client.size;

  const double ideal = static_cast<double>(requests) * static_cast<double>(settings.latency_ms) / 1000.0 /
                       static_cast<double>(http::kDownloadWindow);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const double core_speed = single_core_sha1_speed();
  const double verify_speed = static_cast<double>(generated.bytes) / verify_seconds;
  const double pass_speed = static_cast<double>(pass_bytes) / pass_seconds;
  constexpr double kMiB = 1 << 20;

  std::printf("mirror           %ld files, %.1f MiB (%ld assets, %ld libraries, %ld runtime files, client jar)\n",
              generated.files, static_cast<double>(generated.bytes) / kMiB, settings.assets, settings.libraries,
              settings.runtime_files + 3);
  std::printf("(a) fresh install\n");
  std::printf("  latency        %ld ms per request\n", settings.latency_ms);
  std::printf("  requests       %zu\n", requests);
  std::printf("  elapsed        %.3f s\n", fresh_seconds);
  if (ideal > 0) {
    std::printf("  ideal          %.3f s (requests x latency / %zu)\n", ideal, http::kDownloadWindow);
    std::printf("  elapsed/ideal  %.3f\n", fresh_seconds / ideal);
  }
  std::printf("(b) re-verify, nothing to download (best of %d)\n", kVerifyRounds);
  std::printf("  ideal          %.1f MiB/s (one core %.1f MiB/s x %u cores)\n", core_speed * cores / kMiB,
              core_speed / kMiB, cores);
  std::printf("  whole install  %.3f s, %zu requests, %.1f MiB/s, %.3f of ideal\n", verify_seconds, verify_requests,
              verify_speed / kMiB, verify_speed / (core_speed * cores));
  std::printf("  SHA-1 pass     %.3f s, %.1f MiB/s, %.3f of ideal\n", pass_seconds, pass_speed / kMiB,
              pass_speed / (core_speed * cores));
  return 0;
}
