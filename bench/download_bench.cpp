// Downloads many small files from the loopback server through `download_files` and compares the
// time with the ideal of a window of 10 that is always full: files x latency / 10. Then fetches
// the same batch again through a server that damages the first response of `--faults-percent`
// of the files (cut mid-body, corrupted at the same length, answered 500, stalled mid-body past
// the piece wait, in turn) and reports the extra time against one retry cycle (pause + piece
// wait): every file is retried once, and the retries overlap the rest of the batch. Clean and
// faulty batches alternate for --rounds rounds; the figures are their medians.
//
//   download_bench [--files=3000] [--min-kib=4] [--max-kib=64] [--latency-ms=20] [--no-sha1]
//                  [--faults-percent=1] [--pause-ms=5000] [--piece-wait-ms=10000] [--rounds=3]

#include "bench_figures.hpp"
#include "command_line/options.hpp"
#include "fault_plan.hpp"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "http/client.hpp"
#include "http/downloader.hpp"
#include "minecraft/emitter.hpp"
#include "support/samples.hpp"
#include "support/test_server.hpp"
#include "util/sha1_hasher.hpp"

namespace {

using bench::median;
using bench::seconds_since;

using namespace tarnwick;

// Settings holds the command line's values, which parse fills and checks before main uses them.
// Main then generates the files once, serves them from memory and runs the same job list through
// download_files again and again, each time into a fresh folder that is deleted afterwards. Each
// round times a clean batch and, unless faults are off, a faulty one, for which the damaged
// answers are armed anew because a file gives its damaged answer only once. Any failed batch ends
// the program with status 1, so the medians cover complete rounds only.
struct Settings {
  long files = 3000;
  long min_kib = 4;
  long max_kib = 64;
  long latency_ms = 20;
  bool skip_sha1 = false;
  long faults_percent = 1;
  long pause_ms = 5000;
  long piece_wait_ms = 10000;
  long rounds = 3;
};

// The values are written straight into settings, so after a false return some may already be
// changed and none should be used. A value out of range gives false without a message of its own;
// the caller prints the usage in any case.
bool parse(int argc, char** argv, Settings& settings) {
  const std::vector<tarnwick::command_line::Option> options = {
      {"--files", &settings.files},
      {"--min-kib", &settings.min_kib, "K"},
      {"--max-kib", &settings.max_kib, "K"},
      {"--latency-ms", &settings.latency_ms, "L"},
      {"--no-sha1", &settings.skip_sha1},
      {"--faults-percent", &settings.faults_percent, "P"},
      {"--pause-ms", &settings.pause_ms, "MS"},
      {"--piece-wait-ms", &settings.piece_wait_ms, "MS"},
      {"--rounds", &settings.rounds, "R"},
  };
  if (auto parsed = tarnwick::command_line::parse(options, argc, argv); !parsed) {
    std::fprintf(stderr, "%s\n", parsed.error().c_str());
    return false;
  }
  // A body corrupted at the same length can be told from the right one only by its hash. As faults
  // are on by default, --no-sha1 alone is refused and needs --faults-percent=0 beside it.
  if (settings.faults_percent > 0 && settings.skip_sha1) {
    std::fprintf(stderr, "the fault scenario needs the SHA-1 check (--faults-percent=0 with --no-sha1)\n");
    return false;
  }
  // The size distribution needs a lower bound that is not above the upper one: --min-kib=80 alone
  // fails against the default maximum of 64. At least one round is needed for the medians to mean
  // anything.
  return settings.files > 0 && settings.min_kib > 0 && settings.max_kib >= settings.min_kib &&
         settings.latency_ms >= 0 && settings.faults_percent >= 0 && settings.faults_percent <= 100 &&
         settings.pause_ms >= 0 && settings.piece_wait_ms > 0 && settings.rounds > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: download_bench [--files=N] [--min-kib=K] [--max-kib=K] [--latency-ms=L] [--no-sha1]\n"
                 "                      [--faults-percent=P] [--pause-ms=MS] [--piece-wait-ms=MS] [--rounds=R]\n");
    return 2;
  }

  testing::TestServer server;
  testing::TempDir dir;
  // The fixed seed gives the same sizes and bytes on each run with the same settings, so runs can
  // be compared.
  std::mt19937_64 random(42);
  std::uniform_int_distribution<long> size_kib(settings.min_kib, settings.max_kib);
  std::vector<std::string> bodies;
  std::vector<bench::ServedFile> served;
  std::vector<std::pair<std::string, std::string>> targets;  // URL, SHA-1
  std::uint64_t total_bytes = 0;
  // served keeps pointers to the strings in bodies. Reserving the full count up front keeps the
  // vector from moving them as it grows, which would leave those pointers dangling.
  bodies.reserve(static_cast<std::size_t>(settings.files));
  for (long n = 0; n < settings.files; ++n) {
    std::string body(static_cast<std::size_t>(size_kib(random)) * 1024, '\0');
    for (char& c : body) c = static_cast<char>(random());
    total_bytes += body.size();
    // Spreads the files over at most 256 folders: file 300 gets /objects/44/300.
    const std::string path = "/objects/" + std::to_string(n % 256) + "/" + std::to_string(n);
    // The hash and the served reply are both taken from body before it is moved into bodies below.
    std::string sha1 = settings.skip_sha1 ? std::string() : sha1_hex(body);
    server.serve(path, testing::Reply::ok(body));
    bodies.push_back(std::move(body));
    served.push_back(bench::ServedFile{path, &bodies.back()});
    targets.emplace_back(server.url(path), std::move(sha1));
  }
  server.set_latency(std::chrono::milliseconds(settings.latency_ms));
  // Builds the same jobs for any folder. served and targets are filled together, so index i means
  // the same file in both.
  const auto jobs_into = [&](const std::filesystem::path& folder) {
    std::vector<http::DownloadJob> jobs;
    // substr(1) drops the leading slash. With it the path would be absolute, and joining it would
    // discard the folder.
    for (std::size_t i = 0; i < served.size(); ++i) {
      jobs.push_back(http::DownloadJob{targets[i].first, folder / served[i].path.substr(1),
                                       http::DownloadKind::asset(false, false), targets[i].second});
    }
    return jobs;
  };

  http::ClientOptions client_options;
  client_options.proxy = "";
  auto client = http::Client::create(client_options);
  http::DownloadOptions options;
  options.pause = std::chrono::milliseconds(settings.pause_ms);
  options.piece_wait = std::chrono::milliseconds(settings.piece_wait_ms);

  // One batch into `folder`: its time, or a negative one when it failed.
  const auto run_batch = [&](const std::filesystem::path& folder, std::uint64_t& events) {
    Emitter emitter;
    emitter.on<EmitterEvent::MultipleDownloadProgress>([&](const BatchProgress&) { ++events; });
    // The clock starts before the job list is built, so building it is part of the measured time
    // in clean and faulty batches alike.
    const auto started = std::chrono::steady_clock::now();
    const auto result = http::download_files(jobs_into(folder),
                                             {.client = *client, .progress = &emitter, .options = options});
    // Read before the emitter is replaced, so the wait for the listener is not counted as download
    // time. That wait must still come before the return, because the listener writes to the
    // caller's counter.
    const double seconds = seconds_since(started);
    emitter = Emitter();  // waits for the listener
    if (!result) {
      std::fprintf(stderr, "download failed: %s\n", result.error().debug().c_str());
      return -1.0;
    }
    return seconds;
  };

  // Clean and faulty batches alternate, each into fresh folders.
  const bench::FaultPlan plan(served.size(), static_cast<double>(settings.faults_percent));
  std::vector<double> cleans;
  std::vector<double> faulties;
  std::uint64_t events = 0;
  std::uint64_t fault_events = 0;
  std::size_t fault_requests = 0;
  for (long round = 0; round < settings.rounds; ++round) {
    // Reset in each round, so the event count printed at the end is that of the last round and not
    // a sum or a median.
    events = 0;
    const double clean = run_batch(dir.path() / ("clean-" + std::to_string(round)), events);
    if (clean < 0) return 1;
    cleans.push_back(clean);
    // Removed outside the timed part and before the faulty batch starts, so the disk holds one
    // batch at a time.
    std::filesystem::remove_all(dir.path() / ("clean-" + std::to_string(round)));
    if (settings.faults_percent == 0) continue;
    // The stalled answers go silent for longer than the client waits for a piece.
    plan.arm(server, served, options.piece_wait + std::chrono::seconds(2));
    // Forgets the clean batch's requests, so that the count read after the faulty batch covers
    // that batch alone.
    server.clear_requests();
    fault_events = 0;
    const double faulty = run_batch(dir.path() / ("faulty-" + std::to_string(round)), fault_events);
    if (faulty < 0) return 1;
    faulties.push_back(faulty);
    fault_requests = server.requests().size();
    std::filesystem::remove_all(dir.path() / ("faulty-" + std::to_string(round)));
  }
  const double seconds = median(cleans);

  // With the defaults and a window of 10, 3000 files x 20 ms / 1000 / 10 gives 6 s.
  const double ideal = static_cast<double>(settings.files) * settings.latency_ms / 1000.0 /
                       static_cast<double>(http::kDownloadWindow);
  std::printf("files            %ld (%ld-%ld KiB, %.1f MiB, SHA-1 %s)\n", settings.files,
              settings.min_kib, settings.max_kib, static_cast<double>(total_bytes) / (1 << 20),
              settings.skip_sha1 ? "not checked" : "checked");
  std::printf("latency          %ld ms per request\n", settings.latency_ms);
  std::printf("elapsed          %.3f s (median of %ld, alternating with the faulty batch)\n", seconds,
              settings.rounds);
  std::printf("files/s          %.1f\n", static_cast<double>(settings.files) / seconds);
  std::printf("MiB/s            %.1f\n", static_cast<double>(total_bytes) / (1 << 20) / seconds);
  // Without latency the ideal is 0, so the ratio would divide by zero and both lines are left out.
  if (ideal > 0) {
    std::printf("ideal            %.3f s (files x latency / %zu)\n", ideal, http::kDownloadWindow);
    std::printf("elapsed / ideal  %.3f\n", seconds / ideal);
  }
  std::printf("batch events     %llu\n", static_cast<unsigned long long>(events));

  if (settings.faults_percent == 0) return 0;
  const double fault_seconds = median(faulties);
  // With the defaults this is 5 s + 10 s = 15 s.
  const double cycle = std::chrono::duration<double>(options.pause + options.piece_wait).count();
  // The plan rounds the percentage but damages at least one file per way: 1% of 3000 files is 30,
  // split 8, 8, 7 and 7, while 1% of 100 files is raised from 1 to 4.
  std::printf("with faults (the same batch, %zu of %ld first responses damaged)\n", plan.damaged.size(), settings.files);
  plan.print("  ");
  std::printf("  requests       %zu\n", fault_requests);
  std::printf("  elapsed        %.3f s (median of %ld; clean %.3f s)\n", fault_seconds, settings.rounds, seconds);
  std::printf("  rounds         ");
  // Each finished round has added one time to both lists, so equal indices belong to the same
  // round.
  for (std::size_t i = 0; i < faulties.size(); ++i) std::printf("%s%.3f/%.3f", i ? ", " : "", faulties[i], cleans[i]);
  std::printf(" s (faulty/clean)\n");
  std::printf("  extra          %.3f s\n", fault_seconds - seconds);
  std::printf("  retry cycle    %.3f s (pause %.1f s + piece wait %.1f s)\n", cycle,
              std::chrono::duration<double>(options.pause).count(),
              std::chrono::duration<double>(options.piece_wait).count());
  // Near 1 means that the retries overlapped and cost one cycle together: medians of 21.5 s and
  // 6.5 s with a 15 s cycle give 1.0. Retries waiting one after another would give a multiple of
  // that.
  std::printf("  extra / cycle  %.3f (goal: about 1 at most)\n", (fault_seconds - seconds) / cycle);
  std::printf("  batch events   %llu\n", static_cast<unsigned long long>(fault_events));
  return 0;
}
