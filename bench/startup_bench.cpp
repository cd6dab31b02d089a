// Start-up of the launcher built for the local services, with a signed-in account: the time from
// the program's start (the WebDriver session request that starts it) to the page's record
// "Mounting root component" in the log file, and to the end of the start-up sequence (the server
// page with its servers, the loading overlay gone); then the memory of the program and its web
// processes at rest on the server page (proportional set size, /proc/<pid>/smaps_rollup).
// Runs inside a desktop session (scripts/with-desktop) with fixture_services started by itself.
//
//   startup_bench [--runs=5] [--rest-ms=3000]

#include "bench_options.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "window/support/fixture_services.hpp"
#include "window/support/launcher_session.hpp"
#include "window/support/page_driver.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vv::test::Environment;
using vv::test::LauncherSession;
using vv::test::PageDriver;

struct Settings {
  long runs = 5;
  long rest_ms = 3000;
};

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The server page with the configuration's servers and no overlay: after the sequence's last step.
constexpr const char* kStartupDone =
    "location.pathname.startsWith('/home') && document.querySelector('button[title=Fabric]') && "
    "!document.querySelector('[data-testid=loading-overlay]')";

struct Run {
  double mounted_ms = 0;
  double ready_ms = 0;
};

// Processes whose parent chain reaches `root`, `root` included.
std::vector<int> process_tree(int root) {
  std::map<int, int> parent_of;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    parent_of[std::stoi(name)] = parent;
  }
  std::vector<int> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parent_of) {
      if (std::find(tree.begin(), tree.end(), parent) != tree.end() &&
          std::find(tree.begin(), tree.end(), pid) == tree.end()) {
        tree.push_back(pid);
        grew = true;
      }
    }
  }
  return tree;
}

// The launcher's process: its file is the launcher and its data folder is ours.
int launcher_pid(const fs::path& data_home) {
  const fs::path binary = fs::canonical(vv::test::launcher_binary());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code error;
    if (fs::read_symlink(entry.path() / "exe", error) != binary || error) continue;
    const std::string environment = vv::test::read_file(entry.path() / "environ");
    if (environment.find("XDG_DATA_HOME=" + data_home.string() + '\0') != std::string::npos) {
      return std::stoi(entry.path().filename());
    }
  }
  return -1;
}

long pss_kib(int pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    if (line.starts_with("Pss:")) return std::stol(line.substr(4));
  }
  return 0;
}

std::string process_name(int pid) {
  std::string name = vv::test::read_file("/proc/" + std::to_string(pid) + "/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    if (!bench::read_number_option(argv[i], {{"--runs=", &settings.runs}, {"--rest-ms=", &settings.rest_ms}})) {
      std::fprintf(stderr, "usage: startup_bench [--runs=5] [--rest-ms=3000]\n");
      return 2;
    }
  }
  if (!vv::test::built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) {
    std::fprintf(stderr, "the launcher was not built for the local services (configure with "
                         "-DVOVIVEREVU_SETTINGS=<folder>/settings.json from scripts/local-settings)\n");
    return 2;
  }
  auto services = vv::test::FixtureServices::start();
  if (!services) {
    std::fprintf(stderr, "%s\n", services.error().c_str());
    return 1;
  }

  // One data home for every run: the first run signs in, the measured runs start with the account.
  vv::test::TempDir home;
  fs::create_directories(home.path() / "runtime");
  const fs::path data_home = home.path() / "data";
  const Environment environment{{"XDG_DATA_HOME", data_home.string()},
                                {"XDG_CACHE_HOME", (home.path() / "cache").string()},
                                {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                                {"XDG_RUNTIME_DIR", (home.path() / "runtime").string()}};
  const fs::path log_file = data_home / "fr.brinmoor.launcher" / "logs" / "VovivereVU.log";
  {
    auto launcher = LauncherSession::start(environment);
    if (!launcher) {
      std::fprintf(stderr, "%s\n", launcher.error().c_str());
      return 1;
    }
    PageDriver page((*launcher)->driver());
    const bool signed_in =
        page.wait_until("document.querySelector('#login-username') && !document.querySelector('[data-testid=loading-overlay]')") &&
        page.type("#login-username", "alice@example.org") && page.type("#login-password", "motdepasse") &&
        page.click("button[type=submit]", "Se connecter") && page.click("a", "Continuer") &&
        page.wait_until(kStartupDone);
    if (!signed_in) {
      std::fprintf(stderr, "the first run could not sign in: %s\n", page.text().c_str());
      return 1;
    }
  }

  std::vector<Run> runs;
  long memory_total = 0;
  std::vector<std::pair<std::string, long>> memory;
  for (long i = 0; i < settings.runs; ++i) {
    // Each record of this run comes after the file's current end.
    const std::size_t log_start = vv::test::read_file(log_file).size();
    std::atomic<bool> mounted{false};
    std::atomic<bool> stop{false};
    Run run;
    const auto started = Clock::now();
    std::thread watcher([&] {
      while (!stop) {
        const std::string text = vv::test::read_file(log_file);
        if (text.size() > log_start && text.find("Mounting root component", log_start) != std::string::npos) {
          run.mounted_ms = milliseconds(Clock::now() - started);
          mounted = true;
          return;
        }
        std::this_thread::sleep_for(2ms);
      }
    });
    auto launcher = LauncherSession::start(environment);
    std::expected<vv::test::json, std::string> done = std::unexpected(std::string("no session"));
    if (launcher) {
      PageDriver page((*launcher)->driver());
      done = page.wait_until(kStartupDone, 60s);
      run.ready_ms = milliseconds(Clock::now() - started);
    }
    const auto watch_end = Clock::now() + 5s;
    while (!mounted && Clock::now() < watch_end) std::this_thread::sleep_for(5ms);
    stop = true;
    watcher.join();
    if (!launcher || !done || !mounted) {
      std::fprintf(stderr, "run %ld failed: %s\n", i + 1,
                   !launcher ? launcher.error().c_str() : !done ? done.error().c_str() : "no mount record");
      return 1;
    }
    std::printf("run %ld: mounted %.0f ms, start-up done %.0f ms\n", i + 1, run.mounted_ms, run.ready_ms);
    runs.push_back(run);

    if (i + 1 == settings.runs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(settings.rest_ms));
      const int pid = launcher_pid(data_home);
      if (pid > 0) {
        for (int process : process_tree(pid)) {
          const long kib = pss_kib(process);
          memory.emplace_back(process_name(process), kib);
          memory_total += kib;
        }
      }
    }
  }

  const auto median = [&](double Run::*field) {
    std::vector<double> values;
    for (const Run& run : runs) values.push_back(run.*field);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  const auto best = [&](double Run::*field) {
    double value = runs.front().*field;
    for (const Run& run : runs) value = std::min(value, run.*field);
    return value;
  };
  std::printf("\nstart to \"Mounting root component\": median %.0f ms, best %.0f ms (%zu runs)\n",
              median(&Run::mounted_ms), best(&Run::mounted_ms), runs.size());
  std::printf("start to the end of the start-up sequence: median %.0f ms, best %.0f ms\n", median(&Run::ready_ms),
              best(&Run::ready_ms));
  std::printf("memory at rest on the server page (PSS): %.1f MB\n", memory_total / 1024.0);
  for (const auto& [name, kib] : memory) std::printf("  %-20s %8.1f MB\n", name.c_str(), kib / 1024.0);
  return 0;
}
