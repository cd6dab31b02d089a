// Downloads many small files from the loopback server through `download_files` and compares the
// time with the ideal of a window of 10 that is always full: files x latency / 10.
//
//   download_bench [--files=3000] [--min-kib=4] [--max-kib=64] [--latency-ms=20] [--no-sha1]

#include "bench_options.hpp"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "http/client.hpp"
#include "http/downloader.hpp"
#include "support/samples.hpp"
#include "support/test_server.hpp"
#include "util/sha1_hasher.hpp"

namespace {

using namespace tarnwick;

struct Settings {
  long files = 3000;
  long min_kib = 4;
  long max_kib = 64;
  long latency_ms = 20;
  bool sha1 = true;
};

bool parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--no-sha1") {
      settings.sha1 = false;
    } else if (!bench::read_number_option(arg, {{"--files=", &settings.files},
                                                 {"--min-kib=", &settings.min_kib},
                                                 {"--max-kib=", &settings.max_kib},
                                                 {"--latency-ms=", &settings.latency_ms}})) {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return false;
    }
  }
  return settings.files > 0 && settings.min_kib > 0 && settings.max_kib >= settings.min_kib &&
         settings.latency_ms >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: download_bench [--files=N] [--min-kib=K] [--max-kib=K] "
                 "[--latency-ms=L] [--no-sha1]\n");
    return 2;
  }

  testing::TestServer server;
  testing::TempDir dir;
  std::mt19937_64 random(42);
  std::uniform_int_distribution<long> size_kib(settings.min_kib, settings.max_kib);
  std::vector<http::DownloadJob> jobs;
  std::uint64_t total_bytes = 0;
  for (long n = 0; n < settings.files; ++n) {
    std::string body(static_cast<std::size_t>(size_kib(random)) * 1024, '\0');
    for (char& c : body) c = static_cast<char>(random());
    total_bytes += body.size();
    const std::string path = "/objects/" + std::to_string(n % 256) + "/" + std::to_string(n);
    std::string sha1;
    if (settings.sha1) {
      Sha1Hasher hasher;
      hasher.update(body);
      sha1 = hasher.hex_digest();
    }
    server.serve(path, testing::Reply::ok(std::move(body)));
    jobs.push_back(http::DownloadJob{server.url(path), dir.path() / path.substr(1),
                                     http::DownloadKind::asset(false, false), std::move(sha1)});
  }
  server.set_latency(std::chrono::milliseconds(settings.latency_ms));

  http::ClientOptions client_options;
  client_options.proxy = "";
  auto client = http::Client::create(client_options);
  Emitter emitter;
  std::uint64_t events = 0;
  emitter.on<EmitterEvent::MultipleDownloadProgress>([&](const BatchProgress&) { ++events; });

  const auto started = std::chrono::steady_clock::now();
  const auto result = http::download_files(jobs, &emitter, client);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  emitter = Emitter();  // waits for the listener
  client.reset();

  if (!result) {
    std::fprintf(stderr, "download failed: %s\n", result.error().debug().c_str());
    return 1;
  }
  const double ideal = static_cast<double>(settings.files) * settings.latency_ms / 1000.0 /
                       static_cast<double>(http::kDownloadWindow);
  std::printf("files            %ld (%ld-%ld KiB, %.1f MiB, SHA-1 %s)\n", settings.files,
              settings.min_kib, settings.max_kib, static_cast<double>(total_bytes) / (1 << 20),
              settings.sha1 ? "checked" : "not checked");
  std::printf("latency          %ld ms per request\n", settings.latency_ms);
  std::printf("elapsed          %.3f s\n", seconds);
  std::printf("files/s          %.1f\n", static_cast<double>(settings.files) / seconds);
  std::printf("MiB/s            %.1f\n", static_cast<double>(total_bytes) / (1 << 20) / seconds);
  if (ideal > 0) {
    std::printf("ideal            %.3f s (files x latency / %zu)\n", ideal, http::kDownloadWindow);
    std::printf("elapsed / ideal  %.3f\n", seconds / ideal);
  }
  std::printf("batch events     %llu\n", static_cast<unsigned long long>(events));
  return 0;
}
