// Installs a game version whose asset index names many objects through few distinct hashes and
// reports what planning that index costs: the growth of the resident set over the install per
// named object (sampled every millisecond, against the resident set just before the install), the
// requests for asset objects and the download progress reports.
//
//   asset_index_bench [--names=1000000] [--hashes=1]

#include "command_line/options.hpp"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "minecraft/install.hpp"
#include "http/client.hpp"
#include "support/samples.hpp"
#include "support/test_mirror.hpp"
#include "support/test_server.hpp"

namespace {

using namespace tarnwick;
namespace support = tarnwick::testing;

// The resident set in bytes.
long resident_bytes() {
  // statm counts in pages and its second field is the resident set, so 25600 pages come out as
  // 104857600 bytes. If the file can't be opened both values stay 0 and so does the result.
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * 4096;
}

// The largest resident set while it lives.
class ResidentPeak {
 public:
  // The sampler thread starts here and reads done_ and peak_ at once. Members are built in the
  // order they are declared, so sampler_ has to stay the last one.
  ResidentPeak() : sampler_([this] {
      while (!done_) {
        const long now = resident_bytes();
        // The sampler is the only writer of peak_, so a plain compare and store is enough and no
        // exchange loop is needed.
        if (now > peak_) peak_ = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }) {}
  // Call this exactly once before the object goes: destroying a thread that is still joinable ends
  // the program, and a second join throws. The join comes before the read, so the sampler's last
  // reading is counted.
  long stop() {
    done_ = true;
    sampler_.join();
    return peak_;
  }

 private:
  std::atomic<bool> done_{false};
  std::atomic<long> peak_{0};
  std::thread sampler_;
};

}  // namespace

int main(int argc, char** argv) {
  long names = 1'000'000;
  long hashes = 1;
  const std::vector<tarnwick::command_line::Option> options = {
      {"--names", &names},
      {"--hashes", &hashes},
  };
  if (auto parsed = tarnwick::command_line::parse(options, argc, argv); !parsed) {
    std::fprintf(stderr, "%s\n%s", parsed.error().c_str(),
                 tarnwick::command_line::usage("asset_index_bench", options).c_str());
    return tarnwick::command_line::kUsageError;
  }
  // The names are a divisor in the report, and with no more hashes than names each object gets at
  // least one name.
  if (names <= 0 || hashes <= 0 || hashes > names) return 2;

  support::TempDir dir;
  support::TestServer server;
  support::TestMirror mirror(server);
  support::MirrorVersion version = mirror.modern_version("bench");
  {
    // The inner scope destroys the object list and the index before the baseline is read, so that
    // they don't count as memory held before the install.
    std::vector<AssetObject> objects;
    for (long h = 0; h < hashes; ++h) objects.push_back(mirror.serve_asset_object("object " + std::to_string(h)));
    AssetIndexFile index;
    for (long n = 0; n < names; ++n) {
      // The names take the objects in turn: with 3 hashes, names 0 to 4 get objects 0, 1, 2, 0 and
      // 1.
      index.objects["minecraft/sounds/bench/name-" + std::to_string(n) + ".ogg"] = objects[n % hashes];
    }
    version.meta.asset_index = mirror.put_asset_index("bench-assets", index);
  }
  mirror.put_version(version);
  const std::string& component = version.meta.java_version->component;
  mirror.put_runtime(component, mirror.standard_runtime(component));

  GameConfig config;
  config.game_dir = dir.path() / "data";
  config.game_version = "bench";
  http::ClientOptions direct;
  direct.proxy = "";
  config.http_client = http::Client::create(direct);
  config.endpoints = mirror.endpoints();

  std::atomic<long> reports{0};
  std::atomic<long> asset_reports{0};
  Emitter emitter;
  // The listener holds the counters by reference, so they are declared before the emitter and
  // outlive it.
  emitter.on<EmitterEvent::MultipleDownloadProgress>([&](const BatchProgress& progress) {
    ++reports;
    if (progress.kind == "Asset") ++asset_reports;
  });

  // Hands the heap's free pages back to the system. Otherwise the install could reuse pages left
  // from building the mirror, and that use would not show as growth.
  malloc_trim(0);
  const long before = resident_bytes();
  ResidentPeak peak;
  const auto started = std::chrono::steady_clock::now();
  auto installed = install_game(config, &emitter);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Stopped before the result is looked at, so the sampler is joined on the failure path too.
  const long highest = peak.stop();
  if (!installed) {
    std::fprintf(stderr, "install failed: %s\n", installed.error().debug().c_str());
    return 1;
  }
  emitter = Emitter();  // delivers what is queued
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  std::size_t object_requests = 0;
  // The comparison adds 1 for a path below /assets/ and 0 for the rest.
  for (const auto& request : server.requests()) object_requests += request.path.starts_with("/assets/");
  std::printf("asset index: %ld names, %ld distinct hashes; install %.2f s\n", names, hashes, seconds);
  // For example, a growth of 200000000 bytes over 1000000 names prints as 200 bytes per name and
  // +190.7 MiB.
  std::printf("  memory     %.0f bytes per name (resident set +%.1f MiB over the install)\n",
              static_cast<double>(highest - before) / static_cast<double>(names),
              static_cast<double>(highest - before) / (1 << 20));
  std::printf("  requests   %zu for asset objects\n", object_requests);
  std::printf("  progress   %ld asset reports, %ld in all\n", asset_reports.load(), reports.load());
  return 0;
}
