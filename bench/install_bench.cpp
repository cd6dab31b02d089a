// Installs a generated game version of realistic size from the loopback server and reports:
//   (a) the cold install against `curl --parallel` fetching the same files from the same server,
//       alternating, in the same run (and against requests x latency / 10 with --latency-ms);
//   (b) the warm check (a second install with everything present) against hashing every
//       installed file on all cores, alternating, in the same run;
//   (c) the cold install through a server that damages the first response of --faults-percent
//       of the files (cut mid-body, corrupted at the same length, 500, stalled past the piece
//       wait, in turn), alternating with clean installs, as the extra time over the clean install
//       against one retry cycle.
// With --server-process the mirror is served by a child process (this program again, with
// --serve-port), so the server's work does not share this process with the install, as for a
// player; the figures then add the server's processor time, which the child reports. With
// --single-thread-server that child serves the mirror's files from a folder on one thread
// (single_thread_server.hpp), as a small static host does; (c) then does not run, since that
// server plays no faults. With --nginx=PATH the same folder is served by that nginx (several
// workers, sendfile), started with a configuration of its own in the bench's folder; with
// --node=PATH by Node's own few-line static server (one thread, asynchronous file reads).
// With --server-cpus=N a server in a process of its own runs on the first N processors and the
// install and curl on the others, so that they never share one, as when the server is another
// machine.
//
//   install_bench [--assets=3500] [--libraries=100] [--runtime-files=60] [--large-mib=128]
//                 [--min-kib=1] [--max-kib=64] [--latency-ms=0] [--rounds=5] [--fault-rounds=3]
//                 [--curl-parallel=32] [--faults-percent=1] [--pause-ms=5000] [--piece-wait-ms=10000]
//                 [--server-process | --single-thread-server | --nginx=/usr/sbin/nginx | --node=/usr/bin/node]
//                 [--no-curl] [--server-cpus=N]

#include "bench_figures.hpp"
#include "bench_options.hpp"
#include "cpu_split.hpp"
#include "curl_batch.hpp"
#include "fault_plan.hpp"
#include "process_figures.hpp"
#include "server_processes.hpp"

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>
#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "http/client.hpp"
#include "http/fetch.hpp"
#include "minecraft/download_planning.hpp"
#include "minecraft/install.hpp"
#include "support/samples.hpp"
#include "support/test_mirror.hpp"
#include "support/test_server.hpp"
#include "util/file_sha1.hpp"
#include "util/parallel_pool.hpp"

namespace {

using bench::ChildProcessServer;
using bench::FolderServerProcess;
using bench::median;
using bench::MirrorServer;
using bench::ProcessorTime;
using bench::ResidentMemory;
using bench::seconds_since;

using namespace tarnwick;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kMiB = 1 << 20;

struct Settings {
  long assets = 3500;
  long libraries = 100;
  long runtime_files = 60;
  long large_mib = 128;
  long min_kib = 1;
  long max_kib = 64;
  long latency_ms = 0;
  long rounds = 5;
  long fault_rounds = 3;
  long curl_parallel = 32;
  long faults_percent = 1;
  long pause_ms = 5000;
  long piece_wait_ms = 10000;
  long server_cpus = 0;  // processors of their own for a server process; 0: shared
  bool server_process = false;
  bool single_thread_server = false;
  bool curl = true;
  long serve_port = 0;        // set in the child that serves the mirror
  std::string serve_folder;  // set in the child that serves the mirror's files on one thread
  std::string nginx;         // the nginx program that serves the mirror's files
  std::string node;          // the node program that serves them
  bool folder_server() const { return single_thread_server || !nginx.empty() || !node.empty(); }
};

bool parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--server-process") {
      settings.server_process = true;
    } else if (arg == "--single-thread-server") {
      settings.single_thread_server = true;
    } else if (arg.starts_with("--nginx=")) {
      settings.nginx = arg.substr(std::string_view("--nginx=").size());
    } else if (arg.starts_with("--node=")) {
      settings.node = arg.substr(std::string_view("--node=").size());
    } else if (arg.starts_with("--serve-folder=")) {
      settings.serve_folder = arg.substr(std::string_view("--serve-folder=").size());
    } else if (arg == "--no-curl") {
      settings.curl = false;
    } else if (!bench::read_number_option(arg, {{"--assets=", &settings.assets},
                                         {"--serve-port=", &settings.serve_port},
                                         {"--libraries=", &settings.libraries},
                                         {"--runtime-files=", &settings.runtime_files},
                                         {"--large-mib=", &settings.large_mib},
                                         {"--min-kib=", &settings.min_kib},
                                         {"--max-kib=", &settings.max_kib},
                                         {"--latency-ms=", &settings.latency_ms},
                                         {"--rounds=", &settings.rounds},
                                         {"--fault-rounds=", &settings.fault_rounds},
                                         {"--curl-parallel=", &settings.curl_parallel},
                                         {"--faults-percent=", &settings.faults_percent},
                                         {"--pause-ms=", &settings.pause_ms},
                                         {"--piece-wait-ms=", &settings.piece_wait_ms},
                                         {"--server-cpus=", &settings.server_cpus}})) {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return false;
    }
  }
  const int folder_servers = settings.single_thread_server + !settings.nginx.empty() + !settings.node.empty();
  if (settings.folder_server() && (settings.server_process || settings.latency_ms > 0 || folder_servers > 1)) {
    std::fprintf(stderr, "--single-thread-server, --nginx and --node go alone, without --server-process and --latency-ms\n");
    return false;
  }
  if (settings.server_cpus != 0 && !settings.folder_server() && !settings.server_process) {
    std::fprintf(stderr, "--server-cpus needs a server in a process of its own\n");
    return false;
  }
  return settings.server_cpus >= 0 && settings.assets >= 0 && settings.libraries >= 0 &&
         settings.runtime_files >= 0 && settings.large_mib >= 0 &&
         settings.min_kib > 0 && settings.max_kib >= settings.min_kib && settings.latency_ms >= 0 &&
         settings.rounds > 0 && settings.fault_rounds > 0 && settings.curl_parallel > 0 && settings.faults_percent >= 0 &&
         settings.faults_percent <= 100 && settings.pause_ms >= 0 && settings.piece_wait_ms > 0;
}

struct Mirror {
  testing::MirrorVersion version;
  AssetIndexFile index;
  JavaFileManifest runtime;
  std::deque<std::string> bodies;       // of the generated files
  std::vector<bench::ServedFile> files;  // the generated files, which the faults damage
  std::uint64_t bytes = 0;              // of every file the install keeps
  long count = 0;
};

Mirror build_mirror(testing::TestServer& server, testing::TestMirror& mirror, const Settings& settings) {
  std::mt19937_64 random(42);
  std::uniform_int_distribution<long> size_kib(settings.min_kib, settings.max_kib);
  Mirror out{mirror.modern_version("bench"), {}, {}, {}, {}, 0, 0};
  const auto content = [&](std::size_t size) -> const std::string& {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
      const std::uint64_t word = random();
      for (std::size_t k = 0; k < 8 && i + k < size; ++k) body[i + k] = static_cast<char>(word >> (8 * k));
    }
    out.bytes += size;
    ++out.count;
    return out.bodies.emplace_back(std::move(body));
  };
  const auto keep = [&](const std::string& url, const std::string& body) {
    out.files.push_back(bench::ServedFile{url.substr(server.base_url().size()), &body});
  };

  VersionMeta& meta = out.version.meta;
  const std::string& client = content(8 << 20);
  mirror.set_client_jar(out.version, client);
  keep(meta.downloads.client.url, client);

  AssetIndexFile index;
  const std::string objects_base = mirror.endpoints().asset_objects_base;
  for (long n = 0; n < settings.assets; ++n) {
    const std::string& body = content(static_cast<std::size_t>(size_kib(random)) * 1024);
    const AssetObject object = mirror.serve_asset_object(body);
    index.objects["minecraft/generated/" + std::to_string(n) + ".ogg"] = object;
    keep(objects_base + "/" + object.hash.substr(0, 2) + "/" + object.hash, body);
  }
  meta.asset_index = mirror.put_asset_index("bench", index);
  out.index = std::move(index);

  meta.libraries.clear();
  for (long n = 0; n < settings.libraries; ++n) {
    Library library;
    library.name = "com.example.bench:library-" + std::to_string(n) + ":1.0";
    const std::string& body = content(static_cast<std::size_t>(size_kib(random)) * 1024 * 4);
    const File file = mirror.serve_maven_library(library.name, body);
    keep(file.url, body);
    library.downloads = LibraryDownloads{file, std::nullopt};
    meta.libraries.push_back(std::move(library));
  }
  mirror.put_version(out.version);

  testing::MirrorRuntime runtime = mirror.standard_runtime("java-runtime-gamma");
  const auto add_runtime_file = [&](const std::string& key, std::size_t size) {
    const std::string& body = content(size);
    const File file = mirror.serve_file("/runtime-files/bench/" + key, body);
    keep(file.url, body);
    runtime.manifest.files[key] = JavaRuntimeFile{
        "file", JavaRuntimeFileDownloads{std::nullopt, FileMap{file.sha1, static_cast<std::uint64_t>(file.size), file.url}},
        false, std::nullopt};
  };
  for (long n = 0; n < settings.runtime_files; ++n) {
    add_runtime_file("lib/generated/file-" + std::to_string(n), static_cast<std::size_t>(size_kib(random)) * 1024 * 8);
  }
  // Like a runtime's module image: one file far larger than the others.
  if (settings.large_mib > 0) add_runtime_file("lib/modules", static_cast<std::size_t>(settings.large_mib) << 20);
  mirror.put_runtime("java-runtime-gamma", runtime);
  out.runtime = std::move(runtime.manifest);
  return out;
}

// Hashes every file on all cores, the largest first; the time.
double hash_on_all_cores(const std::vector<std::pair<fs::path, std::uint64_t>>& files) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> failed{0};
  const auto start = Clock::now();
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
          if (!file_sha1_hex(files[i].first)) ++failed;
        }
      });
    }
  }
  const double seconds = seconds_since(start);
  return failed ? -1 : seconds;
}

GameConfig config_for(const fs::path& game_dir, const std::shared_ptr<http::Client>& client,
                      const Endpoints& endpoints) {
  GameConfig config;
  config.game_dir = game_dir;
  config.game_version = "bench";
  config.http_client = client;
  config.endpoints = endpoints;
  return config;
}

// One install; its time, or a negative one when it failed. `machine_seconds`, when given, gets
// the whole machine's busy processor time over it.
double timed_install(const GameConfig& config, const http::DownloadOptions& options, const char* what,
                     double* machine_seconds = nullptr) {
  ::sync();  // nothing left dirty by the runs before
  const double machine_before = bench::machine_busy_seconds();
  const auto start = Clock::now();
  auto result = install_game(config, nullptr, options);
  const double seconds = seconds_since(start);
  if (machine_seconds) *machine_seconds = bench::machine_busy_seconds() - machine_before;
  if (!result) {
    std::fprintf(stderr, "%s failed: %s\n", what, result.error().debug().c_str());
    return -1;
  }
  return seconds;
}


// The server inside this process.
class InProcessServer final : public MirrorServer {
 public:
  InProcessServer(testing::TestServer& server, const Mirror& mirror, std::chrono::milliseconds stall)
      : server_(server), mirror_(mirror), stall_(stall) {}
  void set_latency(std::chrono::milliseconds latency) override { server_.set_latency(latency); }
  void clear_requests() override { server_.clear_requests(); }
  std::vector<std::string> request_paths() override {
    std::vector<std::string> paths;
    for (const auto& request : server_.requests()) paths.push_back(request.path);
    return paths;
  }
  void arm(const bench::FaultPlan& plan) override { plan.arm(server_, mirror_.files, stall_); }
  double processor_seconds() override { return 0; }

 private:
  testing::TestServer& server_;
  const Mirror& mirror_;
  std::chrono::milliseconds stall_;
};

// Serves the mirror on 127.0.0.1:`settings.serve_port` and answers the commands of
// `ChildProcessServer` from standard input, one per line, each answered by "ok".
int serve_mirror(const Settings& settings) {
  testing::TestServer server(static_cast<int>(settings.serve_port));
  testing::TestMirror mirror(server);
  const Mirror generated = build_mirror(server, mirror, settings);
  const auto stall = std::chrono::milliseconds(settings.piece_wait_ms) + std::chrono::seconds(2);
  InProcessServer control(server, generated, stall);
  std::printf("ok\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.starts_with("latency ")) {
      control.set_latency(std::chrono::milliseconds(std::stol(line.substr(8))));
    } else if (line == "clear") {
      control.clear_requests();
    } else if (line == "requests") {
      const auto paths = control.request_paths();
      std::printf("%zu\n", paths.size());
      for (const auto& path : paths) std::printf("%s\n", path.c_str());
    } else if (line == "arm") {
      control.arm(bench::FaultPlan(generated.files.size(), static_cast<double>(settings.faults_percent)));
    } else if (line == "cpu") {
      std::printf("%.6f\n", ProcessorTime::now().self);
    }
    std::printf("ok\n");
    std::fflush(stdout);
  }
  return 0;
}

// Copies every file of a cold install from the mirror's server into `folder`, by its path.
bool copy_served_files(MirrorServer& server, const testing::TestServer& local, const GameConfig& config,
                       const fs::path& folder) {
  server.clear_requests();
  if (timed_install(config, http::DownloadOptions{}, "install") < 0) return false;
  fs::remove_all(config.game_dir);
  http::ClientOptions options;  // the client jar is far larger than any document
  options.proxy = "";
  options.document_limit = std::numeric_limits<std::uint64_t>::max();
  const auto copier = http::Client::create(options);
  for (const auto& path : server.request_paths()) {
    auto body = http::fetch_bytes(local.url(path), *copier);
    if (!body) return false;
    const fs::path file = folder / path.substr(1);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << *body;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: install_bench [--assets=N] [--libraries=N] [--runtime-files=N] [--large-mib=M] [--min-kib=K]\n"
                 "                     [--max-kib=K] [--latency-ms=L] [--rounds=R] [--fault-rounds=R] [--curl-parallel=N]\n"
                 "                     [--faults-percent=P] [--pause-ms=MS] [--piece-wait-ms=MS]\n"
                 "                     [--server-process | --single-thread-server | --nginx=PATH | --node=PATH] [--no-curl]\n"
                 "                     [--server-cpus=N]\n");
    return 2;
  }

  if (settings.serve_port > 0 && !settings.serve_folder.empty()) return bench::serve_folder_on_one_thread(settings.serve_folder, settings.serve_port);
  if (settings.serve_port > 0) return serve_mirror(settings);

  // Held apart before any thread starts, so that every thread of the install keeps off the
  // server's processors.
  const std::optional<bench::CpuSplit> split = bench::CpuSplit::first(settings.server_cpus);
  if (settings.server_cpus > 0 && (!split || !bench::hold_to(split->rest))) {
    std::fprintf(stderr, "--server-cpus=%ld leaves no processor for the install\n", settings.server_cpus);
    return 2;
  }
  const cpu_set_t* server_cpus = split ? &split->server : nullptr;

  testing::TempDir dir;
  // The mirror is built here in any case: the install's documents and the files it checks.
  auto local = std::make_unique<testing::TestServer>();
  auto mirror = std::make_unique<testing::TestMirror>(*local);
  const Mirror generated = build_mirror(*local, *mirror, settings);
  const Endpoints endpoints = mirror->endpoints();
  const std::string base_url = local->base_url();
  const auto stall = std::chrono::milliseconds(settings.piece_wait_ms) + std::chrono::seconds(2);
  http::ClientOptions client_options;
  client_options.proxy = "";
  const auto client = http::Client::create(client_options);
  std::unique_ptr<MirrorServer> server;
  if (settings.folder_server()) {
    // The same files from a folder, on the same port.
    const fs::path served = dir.path() / "served";
    InProcessServer copied(*local, generated, stall);
    if (!copy_served_files(copied, *local, config_for(dir.path() / "copy", client, endpoints), served)) {
      std::fprintf(stderr, "the mirror's files could not be copied\n");
      return 1;
    }
    const int port = local->port();
    mirror.reset();
    local.reset();
    if (!settings.nginx.empty() || !settings.node.empty()) {
      auto process = std::make_unique<FolderServerProcess>();
      const bool started = !settings.nginx.empty()
                               ? bench::start_nginx(*process, settings.nginx, served, port,
                                             dir.path() / "nginx", server_cpus)
                               : bench::start_node(*process, settings.node, served, port, dir.path() / "node",
                                            server_cpus);
      if (!started) {
        std::fprintf(stderr, "the server program did not start\n");
        return 1;
      }
      server = std::move(process);
    } else {
      auto child = std::make_unique<ChildProcessServer>();
      if (!child->start(port, {"--serve-folder=" + served.string()}, server_cpus)) {
        std::fprintf(stderr, "the server process did not start\n");
        return 1;
      }
      server = std::move(child);
    }
  } else if (settings.server_process) {
    // The child builds the same mirror from the same seed and serves it on the same port.
    const int port = local->port();
    mirror.reset();
    local.reset();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
      const std::string_view arg = argv[i];
      if (arg != "--server-process" && !arg.starts_with("--server-cpus=")) arguments.emplace_back(arg);
    }
    auto child = std::make_unique<ChildProcessServer>();
    if (!child->start(port, arguments, server_cpus)) {
      std::fprintf(stderr, "the server process did not start\n");
      return 1;
    }
    server = std::move(child);
  } else {
    server = std::make_unique<InProcessServer>(*local, generated, stall);
  }

  http::DownloadOptions options;
  options.pause = std::chrono::milliseconds(settings.pause_ms);
  options.piece_wait = std::chrono::milliseconds(settings.piece_wait_ms);
  server->set_latency(std::chrono::milliseconds(settings.latency_ms));
  const bool with_curl = settings.curl && bench::curl_has_parallel();

  std::printf("mirror           %ld files, %.1f MiB (%ld assets, %ld libraries, %ld runtime files, client jar)\n",
              generated.count, static_cast<double>(generated.bytes) / kMiB, settings.assets, settings.libraries,
              settings.runtime_files + (settings.large_mib > 0 ? 1 : 0));

  // (a) Cold installs and curl, alternating; every round starts from empty folders.
  std::vector<double> installs;
  std::vector<double> curls;
  std::vector<double> curls_flushed;  // curl, then a flush of its folder's file system
  std::vector<double> install_cpu;  // this process: the install and the server
  std::vector<double> curl_cpu;     // curl
  std::vector<double> sha1sum_cpu;  // sha1sum over curl's files
  std::vector<double> server_cpu;   // this process while curl runs: the server
  std::vector<double> server_install_cpu;  // the server while the install runs
  std::vector<double> install_connections, curl_connections;  // TCP connections opened
  std::vector<double> install_switches, curl_switches;        // context switches
  std::vector<double> server_install_switches, server_curl_switches;  // the server's
  std::vector<double> install_own_cpu;  // the install alone, when the server has a process of its own
  std::vector<double> install_machine;  // the whole machine's busy time: the install
  std::vector<double> curl_machine;     // and curl with its flush
  std::vector<double> install_start;  // this process's resident memory before the install, MB
  std::vector<double> install_peak;   // its peak during the install, over the start
  std::vector<double> install_after;  // what it holds after the install, over the start
  std::vector<double> curl_peak;      // curl's peak resident memory
  std::vector<std::string> urls;
  std::size_t requests = 0;
  const fs::path warm_dir = dir.path() / "warm";
  for (long round = 0; round < settings.rounds; ++round) {
    const bool last = round + 1 == settings.rounds;
    const fs::path game_dir = last ? warm_dir : dir.path() / ("cold-" + std::to_string(round));
    server->clear_requests();
    const double server_before_install = server->processor_seconds();
    const ProcessorTime before_install = ProcessorTime::now();
    ResidentMemory memory;
    memory.start();
    double machine_seconds = 0;
    const long connections_before = bench::tcp_connections_opened();
    const long switches_before = bench::own_context_switches();
    const long server_switches_before = server->context_switches();
    const double seconds = timed_install(config_for(game_dir, client, endpoints), options, "install", &machine_seconds);
    if (seconds < 0) return 1;
    installs.push_back(seconds);
    install_connections.push_back(static_cast<double>(bench::tcp_connections_opened() - connections_before));
    install_switches.push_back(static_cast<double>(bench::own_context_switches() - switches_before));
    server_install_switches.push_back(static_cast<double>(server->context_switches() - server_switches_before));
    install_machine.push_back(machine_seconds);
    const double install_server = server->processor_seconds() - server_before_install;
    install_cpu.push_back((ProcessorTime::now() - before_install).self + install_server);
    install_own_cpu.push_back(install_cpu.back() - install_server);
    server_install_cpu.push_back(install_server);
    install_peak.push_back(ResidentMemory::peak() - memory.at_start);
    install_after.push_back(ResidentMemory::now() - memory.at_start);
    install_start.push_back(memory.at_start);
    if (urls.empty()) {
      for (const auto& path : server->request_paths()) urls.push_back(base_url + path);
      requests = urls.size();
    }
    if (!last) fs::remove_all(game_dir);

    if (!with_curl) continue;
    const fs::path curl_dir = dir.path() / ("curl-" + std::to_string(round));
    const double server_before_curl = server->processor_seconds();
    const long server_switches_before_curl = server->context_switches();
    const ProcessorTime before_curl = ProcessorTime::now();
    const bench::CurlRun curl = bench::curl_fetch(urls, base_url, curl_dir, settings.curl_parallel,
                                                  dir.path() / "curl-config");
    if (curl.seconds < 0) return 1;
    curls.push_back(curl.seconds);
    curls_flushed.push_back(curl.flushed_seconds);
    const ProcessorTime curl_used = ProcessorTime::now() - before_curl;
    curl_cpu.push_back(curl.processor_seconds);
    sha1sum_cpu.push_back(curl.sha1sum_seconds);
    curl_connections.push_back(static_cast<double>(curl.connections));
    curl_switches.push_back(static_cast<double>(curl.context_switches));
    server_curl_switches.push_back(static_cast<double>(server->context_switches() - server_switches_before_curl));
    curl_machine.push_back(curl.machine_seconds);
    curl_peak.push_back(curl.peak_mb);
    server_cpu.push_back(curl_used.self + server->processor_seconds() - server_before_curl);
    fs::remove_all(curl_dir);
  }
  std::printf("(a) cold install (median of %ld, alternating with curl)\n", settings.rounds);
  std::printf("  server         %s\n", !settings.nginx.empty()           ? "nginx, four workers, sendfile"
                                      : !settings.node.empty()        ? "node's http with fs.createReadStream"
                                      : settings.single_thread_server ? "a process of its own, one thread"
                                      : settings.server_process     ? "a process of its own"
                                                                    : "inside this process");
  if (split) {
    std::printf("  processors     %d of its own for the server, %d for the install and curl\n",
                CPU_COUNT(&split->server), CPU_COUNT(&split->rest));
  }
  std::printf("  latency        %ld ms per request\n", settings.latency_ms);
  std::printf("  requests       %zu\n", requests);
  std::printf("  install        %.3f s\n", median(installs));
  if (with_curl) {
    std::printf("  curl           %.3f s (curl --parallel --parallel-max %ld, the same %zu requests)\n", median(curls),
                settings.curl_parallel, requests);
    std::printf("  install/curl   %.3f (goal: 1.1 at most, through any server)\n", median(installs) / median(curls));
    // The install's time includes the flush of its files; curl's does not.
    std::printf("  curl + flush   %.3f s (curl, then syncfs of its folder's file system); install/(curl + flush) %.3f\n",
                median(curls_flushed), median(installs) / median(curls_flushed));
    std::printf("  processor      install and server %.3f s, curl %.3f s and server %.3f s\n", median(install_cpu),
                median(curl_cpu), median(server_cpu));
    std::printf("  connections    install %.0f, curl %.0f (TCP connections opened)\n", median(install_connections),
                median(curl_connections));
    std::printf("  switches       install %.0f, curl %.0f (context switches%s)\n", median(install_switches),
                median(curl_switches), settings.folder_server() || settings.server_process ? "" : ", the server's included");
    if (settings.folder_server()) {
      std::printf("  server switches %.0f while the install runs, %.0f while curl runs\n", median(server_install_switches),
                  median(server_curl_switches));
    }
    std::printf("  server cpu     %.3f s while the install runs, %.3f s while curl runs\n", median(server_install_cpu),
                median(server_cpu));
    std::printf("  install cpu    %.3f s, %.2fx curl's (the server's time is left out only when it runs in a\n"
                "                 process of its own)\n",
                median(install_own_cpu), median(install_own_cpu) / median(curl_cpu));
    std::printf("  curl + SHA-1   %.3f s (curl's and sha1sum's over its files); install cpu / it %.2f (goal: 1.25 at most)\n",
                median(curl_cpu) + median(sha1sum_cpu), median(install_own_cpu) / (median(curl_cpu) + median(sha1sum_cpu)));
    std::printf("  machine cpu    install %.3f s, curl + flush %.3f s: %.2fx (every processor's busy time over\n"
                "                 each, the server's and the kernel's write-back of the files included)\n",
                median(install_machine), median(curl_machine), median(install_machine) / median(curl_machine));
    std::printf("  memory         install: peak %.1f MB over the %.1f MB held before it (goal: 64 at most), %.1f MB after it\n"
                "                 (goal: 10 at most); curl: peak %.1f MB\n",
                median(install_peak), median(install_start), median(install_after), median(curl_peak));
  } else {
    std::printf("  curl           not measured: no curl with --parallel on this machine\n");
    std::printf("  memory         install: peak %.1f MB over the %.1f MB held before it, %.1f MB after it\n",
                median(install_peak), median(install_start), median(install_after));
  }
  if (settings.latency_ms > 0) {
    const double ideal = static_cast<double>(requests) * static_cast<double>(settings.latency_ms) / 1000.0 /
                         static_cast<double>(http::kDownloadWindow);
    std::printf("  ideal          %.3f s (requests x latency / %zu), install/ideal %.3f\n", ideal,
                http::kDownloadWindow, median(installs) / ideal);
  }

  // (b) Warm checks and hashing every installed file on all cores, alternating.
  server->set_latency(std::chrono::milliseconds(0));
  const GameConfig warm = config_for(warm_dir, client, endpoints);
  std::vector<NativeArchive> natives;
  auto candidates = collect_downloads(generated.index, generated.version.meta, generated.runtime.files,
                                      runtimes_dir(warm) / "java-runtime-gamma", warm, false, natives);
  if (!candidates) return 1;
  std::vector<std::pair<fs::path, std::uint64_t>> installed{{client_jar_path(warm), generated.version.meta.downloads.client.size}};
  for (const auto& candidate : *candidates) installed.emplace_back(candidate.path, candidate.size);
  std::stable_sort(installed.begin(), installed.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::uint64_t installed_bytes = 0;
  for (const auto& file : installed) installed_bytes += file.second;
  const std::vector<std::size_t> order = largest_first(*candidates);

  std::vector<double> checks;
  std::vector<double> hashes;
  std::vector<double> passes;
  std::size_t check_requests = 0;
  for (long round = 0; round < settings.rounds; ++round) {
    server->clear_requests();
    const double seconds = timed_install(warm, options, "warm check");
    if (seconds < 0) return 1;
    checks.push_back(seconds);
    check_requests = server->request_paths().size();

    const double hashed = hash_on_all_cores(installed);
    if (hashed < 0) return 1;
    hashes.push_back(hashed);

    std::atomic<std::size_t> jobs{0};
    const auto start = Clock::now();
    ParallelPool::shared().for_each_index(order.size(), [&](std::size_t i) {
      if (needs_download((*candidates)[order[i]])) ++jobs;
    });
    passes.push_back(seconds_since(start));
    if (jobs != 0) return 1;
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("(b) warm check, nothing to download (median of %ld, alternating)\n", settings.rounds);
  std::printf("  files          %zu, %.1f MiB\n", installed.size(), static_cast<double>(installed_bytes) / kMiB);
  std::printf("  warm check     %.3f s (the whole install, %zu requests)\n", median(checks), check_requests);
  std::printf("  SHA-1 pass     %.3f s (the install's check of the candidates alone)\n", median(passes));
  std::printf("  all-core hash  %.3f s (every installed file, %u threads, largest first)\n", median(hashes), cores);
  std::printf("  check/hash     %.3f (goal: 1.1 at most)\n", median(checks) / median(hashes));

  // (c) Cold installs with damaged first responses, alternating with clean ones.
  if (settings.faults_percent > 0 && settings.folder_server()) {
    std::printf("(c) cold install with faults: not measured, a folder's server plays no faults\n");
  } else if (settings.faults_percent > 0) {
    const bench::FaultPlan plan(generated.files.size(), static_cast<double>(settings.faults_percent));
    server->set_latency(std::chrono::milliseconds(settings.latency_ms));
    std::vector<double> cleans;
    std::vector<double> faulties;
    std::size_t fault_requests = 0;
    for (long round = 0; round < settings.fault_rounds; ++round) {
      const fs::path clean_dir = dir.path() / ("clean-" + std::to_string(round));
      const double clean = timed_install(config_for(clean_dir, client, endpoints), options, "install");
      if (clean < 0) return 1;
      cleans.push_back(clean);
      fs::remove_all(clean_dir);
      server->arm(plan);
      server->clear_requests();
      const fs::path game_dir = dir.path() / ("faulty-" + std::to_string(round));
      const double seconds = timed_install(config_for(game_dir, client, endpoints), options, "install with faults");
      if (seconds < 0) return 1;
      faulties.push_back(seconds);
      fault_requests = server->request_paths().size();
      fs::remove_all(game_dir);
    }
    const double clean = median(cleans);
    const double seconds = median(faulties);
    const double cycle = std::chrono::duration<double>(options.pause + options.piece_wait).count();
    std::printf("(c) cold install with faults (%zu of the %zu files' first responses damaged)\n", plan.damaged.size(),
                generated.files.size());
    plan.print("  ");
    std::printf("  requests       %zu\n", fault_requests);
    std::printf("  elapsed        %.3f s (median of %ld, alternating with clean installs: %.3f s)\n", seconds,
                settings.fault_rounds, clean);
    std::printf("  rounds         ");
    for (std::size_t i = 0; i < faulties.size(); ++i) std::printf("%s%.3f/%.3f", i ? ", " : "", faulties[i], cleans[i]);
    std::printf(" s (faulty/clean)\n");
    std::printf("  extra          %.3f s\n", seconds - clean);
    std::printf("  retry cycle    %.3f s (pause %.1f s + piece wait %.1f s)\n", cycle,
                std::chrono::duration<double>(options.pause).count(),
                std::chrono::duration<double>(options.piece_wait).count());
    std::printf("  extra / cycle  %.3f (goal: about 1 at most)\n", (seconds - clean) / cycle);
  }
  return 0;
}
