// Start-up and memory of the launcher built for the local services, with a signed-in account,
// against a bare window (bench/bare_window: one web view with the launcher's window settings, a
// small page from a custom scheme, one bridge call) measured in the same run. Runs alternate:
// bare window, launcher, bare window, launcher...
//
// - start: the WebDriver session request that starts the program;
// - the bare window: start to its page showing the bridge's reply, then its memory at rest;
// - the launcher: start to the page's record "Mounting root component" in the log file, start
//   to the end of the start-up sequence (the server page with its servers, the loading overlay
//   gone), its memory at rest on the server page, and its memory `hidden-ms` after a launch with
//   the behaviour "minimize" while the stand-in game runs (the window hidden);
// - memory: proportional set size of the program and its web engine processes
//   (/proc/<pid>/smaps_rollup). PSS splits shared pages between the processes that map them, so
//   one WebKit program runs at a time here; WebKit programs of other sessions on the machine
//   still share the libraries' pages with it, so the programs' own pages (private clean and
//   dirty) are printed too.
// Runs inside a desktop session (scripts/with-desktop) with fixture_services started by itself.
//
//   startup_bench [--runs=5] [--rest-ms=3000] [--hidden-ms=10000]   (--hidden-ms=0: no launch)

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_figures.hpp"
#include "command_line/options.hpp"
#include "window/support/fixture_services.hpp"
#include "window/support/page_driver.hpp"
#include "window/support/webdriver.hpp"

namespace {

using bench::median;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vv::test::Environment;
using vv::test::PageDriver;
using vv::test::WebDriver;
using vv::test::WebDriverSession;

struct Settings {
  long runs = 5;
  long rest_ms = 3000;
  long hidden_ms = 10000;
};

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The server page with the configuration's servers and no overlay: after the sequence's last step.
constexpr const char* kStartupDone =
    "location.pathname.startsWith('/home') && document.querySelector('button[title=Fabric]') && "
    "!document.querySelector('[data-testid=loading-overlay]')";
constexpr const char* kSignInShown =
    "document.querySelector('#login-username') && !document.querySelector('[data-testid=loading-overlay]')";
constexpr const char* kBareShown = "document.body && document.body.dataset.bridge === 'pong'";

// Memory of one program, in KiB: the proportional set size of its parts by process name, their
// anonymous memory (heaps, the script engine's, decoded pictures), and its pages of its own
// (private clean and dirty), which other programs' sharing does not move.
struct Memory {
  std::map<std::string, long> parts;
  std::map<std::string, long> anonymous;
  long unshared = 0;
};

long total(const Memory& memory) {
  long sum = 0;
  for (const auto& [name, kib] : memory.parts) sum += kib;
  return sum;
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int parent_of(int pid) {
  const std::string text = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  char state = 0;
  int parent = 0;
  rest >> state >> parent;
  return parent;
}

std::string process_name(int pid) {
  std::string name = read_text("/proc/" + std::to_string(pid) + "/comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

std::vector<int> all_processes() {
  std::vector<int> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) pids.push_back(std::stoi(name));
  }
  return pids;
}

// The process of `binary` started with the data folder `data_home`; -1 when none runs.
int program_pid(const fs::path& binary, const fs::path& data_home) {
  const fs::path file = fs::canonical(binary);
  for (int pid : all_processes()) {
    std::error_code error;
    const fs::path proc = "/proc/" + std::to_string(pid);
    if (fs::read_symlink(proc / "exe", error) != file || error) continue;
    if (read_text(proc / "environ").find("XDG_DATA_HOME=" + data_home.string() + '\0') != std::string::npos) return pid;
  }
  return -1;
}

struct Rollup {
  long pss = 0;
  long anonymous = 0;
  long unshared = 0;
};

Rollup rollup_kib(int pid) {
  Rollup sizes;
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(rollup, line);) {
    const auto value = [&] { return std::stol(line.substr(line.find(':') + 1)); };
    if (line.starts_with("Pss:")) sizes.pss = value();
    if (line.starts_with("Anonymous:")) sizes.anonymous = value();
    if (line.starts_with("Private_Clean:") || line.starts_with("Private_Dirty:")) sizes.unshared += value();
  }
  return sizes;
}

// The program `root` and the web engine's processes under it (a game it started is not counted).
Memory memory_of(int root) {
  Memory memory;
  if (root <= 0) return memory;
  const auto add = [&](const std::string& name, int pid) {
    const Rollup sizes = rollup_kib(pid);
    memory.parts[name] += sizes.pss;
    memory.anonymous[name] += sizes.anonymous;
    memory.unshared += sizes.unshared;
  };
  add("program", root);
  std::vector<int> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (int pid : all_processes()) {
      if (std::find(tree.begin(), tree.end(), pid) == tree.end() &&
          std::find(tree.begin(), tree.end(), parent_of(pid)) != tree.end()) {
        tree.push_back(pid);
        grew = true;
      }
    }
  }
  for (int pid : tree) {
    const std::string name = process_name(pid);
    if (pid != root && name.starts_with("WebKit")) add(name, pid);
  }
  return memory;
}

// A program started by a WebDriver session of its own, with the XDG folders under `home`.
struct Started {
  std::unique_ptr<WebDriver> driver;
  std::optional<WebDriverSession> session;
  Clock::time_point at;
};

Environment folders_under(const fs::path& home) {
  fs::create_directories(home / "runtime");
  return {{"XDG_DATA_HOME", (home / "data").string()},
          {"XDG_CACHE_HOME", (home / "cache").string()},
          {"XDG_CONFIG_HOME", (home / "config").string()},
          {"XDG_RUNTIME_DIR", (home / "runtime").string()}};
}

// `on_start` learns the moment of the session request, before the program runs.
std::expected<Started, std::string> start_program(const fs::path& binary, const fs::path& home,
                                                  const std::function<void(Clock::time_point)>& on_start = {}) {
  for (const auto& [name, value] : folders_under(home)) setenv(name.c_str(), value.c_str(), 1);
  Started started;
  auto driver = WebDriver::start();
  if (!driver) return std::unexpected(driver.error());
  started.driver = std::move(*driver);
  started.at = Clock::now();
  if (on_start) on_start(started.at);
  auto session = started.driver->new_session(binary, {"--automation"});
  if (!session) return std::unexpected("no WebDriver session: " + session.error());
  started.session.emplace(std::move(*session));
  return started;
}

// Polls `expression` every 10 ms (errors while the page loads do not count); when it held.
std::optional<Clock::time_point> poll_until(WebDriverSession& session, const std::string& expression,
                                            std::chrono::milliseconds within) {
  const auto deadline = Clock::now() + within;
  while (Clock::now() < deadline) {
    auto value = session.execute("return !!(" + expression + ");");
    if (value && *value == true) return Clock::now();
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

// Ends the stand-in games left running in the profile folders of `data_home`.
void end_games(const fs::path& data_home) {
  const std::string profiles = (data_home / ".brinmoor" / "profiles").string();
  for (int pid : all_processes()) {
    std::error_code error;
    const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
    if (!error && cwd.string().starts_with(profiles)) ::kill(pid, SIGKILL);
  }
}

struct BareRun {
  double shown_ms = 0;
  Memory memory;
};

struct LauncherRun {
  double mounted_ms = 0;
  double ready_ms = 0;
  Memory memory;
  Memory hidden;
};

std::expected<BareRun, std::string> bare_run(const fs::path& home, const Settings& settings) {
  const fs::path binary = VOVIVEREVU_BARE_WINDOW;
  auto started = start_program(binary, home);
  if (!started) return std::unexpected(started.error());
  BareRun run;
  const auto shown = poll_until(*started->session, kBareShown, 30s);
  if (!shown) return std::unexpected("the bare window never showed its page");
  run.shown_ms = milliseconds(*shown - started->at);
  std::this_thread::sleep_for(std::chrono::milliseconds(settings.rest_ms));
  run.memory = memory_of(program_pid(binary, home / "data"));
  (void)started->session->close();
  return run;
}

// Whether the display holds the launcher's window unmapped. (The page cannot be asked: WebDriver's
// scripts wait for a hidden page's next rendering.)
bool window_unmapped() {
  return vv::test::command_output({"/usr/bin/xwininfo", "-name", "VovivereVU Launcher"}).find("IsUnMapped") !=
         std::string::npos;
}

// Launches the selected server and waits until the window has stepped aside; false when not.
// The button is clicked by the page's script: a WebDriver click still in progress when the
// window hides may show it again.
bool launch_and_hide(WebDriverSession& session) {
  auto clicked = session.execute(
      "const button = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Lancer');"
      "if (!button) return false; button.click(); return true;");
  if (!clicked || *clicked != true) return false;
  const auto deadline = Clock::now() + 180s;
  while (Clock::now() < deadline) {
    if (window_unmapped()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

std::expected<LauncherRun, std::string> launcher_run(const fs::path& home, const Settings& settings) {
  const fs::path log_file = home / "data" / vv::kIdentifier / "logs" / "VovivereVU.log";
  // Each record of this run comes after the file's current end.
  const std::size_t log_start = read_text(log_file).size();
  LauncherRun run;
  std::atomic<bool> stop{false};
  std::atomic<bool> counting{false};
  std::atomic<double> mounted_ms{0};
  Clock::time_point at;
  std::thread watcher([&] {
    while (!stop) {
      if (counting) {
        const std::string text = read_text(log_file);
        if (text.size() > log_start && text.find("Mounting root component", log_start) != std::string::npos) {
          mounted_ms = milliseconds(Clock::now() - at);
          return;
        }
      }
      std::this_thread::sleep_for(2ms);
    }
  });
  auto started = start_program(vv::test::launcher_binary(), home, [&](Clock::time_point start) {
    at = start;
    counting = true;
  });
  std::optional<Clock::time_point> ready;
  if (started) ready = poll_until(*started->session, kStartupDone, 60s);
  const auto watch_end = Clock::now() + 5s;
  while (mounted_ms == 0 && Clock::now() < watch_end) std::this_thread::sleep_for(5ms);
  stop = true;
  watcher.join();
  if (!started) return std::unexpected(started.error());
  if (!ready) {
    auto shown = started->session->execute("return location.pathname + ': ' + document.body.innerText;");
    return std::unexpected("the start-up sequence did not end on the server page: " +
                           (shown ? shown->dump() : shown.error()));
  }
  if (mounted_ms == 0) return std::unexpected("no record \"Mounting root component\"");
  run.mounted_ms = mounted_ms;
  run.ready_ms = milliseconds(*ready - at);
  WebDriverSession& session = *started->session;

  std::this_thread::sleep_for(std::chrono::milliseconds(settings.rest_ms));
  const int pid = program_pid(vv::test::launcher_binary(), home / "data");
  run.memory = memory_of(pid);
  if (settings.hidden_ms > 0) {
    if (!launch_and_hide(session)) {
      end_games(home / "data");
      return std::unexpected("the launch did not hide the window");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.hidden_ms));
    run.hidden = memory_of(pid);
  }
  (void)session.close();
  end_games(home / "data");
  return run;
}

// The first start: signs in (and, when the bench launches, installs the game once).
std::expected<void, std::string> prepare_launcher(const fs::path& home, const Settings& settings) {
  auto started = start_program(vv::test::launcher_binary(), home);
  if (!started) return std::unexpected(started.error());
  PageDriver page(*started->session);
  const bool signed_in = page.wait_until(kSignInShown, 60s) && page.type("#login-username", "alice@example.org") &&
                         page.type("#login-password", "motdepasse") &&
                         page.click("button[type=submit]", "Se connecter") && page.click("a", "Continuer") &&
                         page.wait_until(kStartupDone);
  if (!signed_in) return std::unexpected("the first run could not sign in: " + page.text());
  if (settings.hidden_ms > 0 && !launch_and_hide(*started->session)) {
    return std::unexpected("the first launch did not hide the window: " + page.text());
  }
  (void)started->session->close();
  end_games(home / "data");
  return {};
}

// The median of the programs' whole PSS, of one part's, or (part "unshared") of their own pages.
double median_mb(const std::vector<Memory>& memories, const std::string& part = {}) {
  std::vector<double> values;
  for (const Memory& memory : memories) {
    const auto found = memory.parts.find(part);
    const long kib = part.empty()                ? total(memory)
                     : part == "unshared"        ? memory.unshared
                     : found == memory.parts.end() ? 0
                                                 : found->second;
    values.push_back(kib / 1024.0);
  }
  return median(values);
}

void print_parts(const char* title, const std::vector<Memory>& memories) {
  std::printf("%s:", title);
  std::map<std::string, bool> names;
  for (const Memory& memory : memories) {
    for (const auto& [name, kib] : memory.parts) names[name] = true;
  }
  for (const auto& [name, unused] : names) {
    std::vector<double> anonymous;
    for (const Memory& memory : memories) {
      const auto found = memory.anonymous.find(name);
      anonymous.push_back(found == memory.anonymous.end() ? 0 : found->second / 1024.0);
    }
    std::printf("  %s %.1f MB (anonymous %.1f)", name.c_str(), median_mb(memories, name), median(anonymous));
  }
  std::printf("; own pages %.1f MB\n", median_mb(memories, "unshared"));
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  const std::vector<tarnwick::command_line::Option> options = {
      {"--runs", &settings.runs, "5"},
      {"--rest-ms", &settings.rest_ms, "3000"},
      {"--hidden-ms", &settings.hidden_ms, "10000"},
  };
  if (auto parsed = tarnwick::command_line::parse(options, argc, argv); !parsed) {
    std::fprintf(stderr, "%s\n%s", parsed.error().c_str(),
                 tarnwick::command_line::usage("startup_bench", options).c_str());
    return tarnwick::command_line::kUsageError;
  }
  if (settings.runs < 1) settings.runs = 1;
  if (!vv::test::built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) {
    std::fprintf(stderr, "the launcher was not built for the local services (configure with "
                         "-DVOVIVEREVU_SETTINGS=<folder>/settings.json from scripts/local-settings)\n");
    return 2;
  }
  // The stand-in game runs long enough to be measured beside.
  const std::string game_seconds = std::to_string(settings.hidden_ms / 1000 + 30);
  auto services = vv::test::FixtureServices::start({"--game-seconds", game_seconds});
  if (!services) {
    std::fprintf(stderr, "%s\n", services.error().c_str());
    return 1;
  }

  // One home per program for every run: the launcher's first start signs in, the measured
  // starts find the account.
  vv::test::TempDir launcher_home;
  vv::test::TempDir bare_home;
  if (auto prepared = prepare_launcher(launcher_home.path(), settings); !prepared) {
    std::fprintf(stderr, "%s\n", prepared.error().c_str());
    return 1;
  }

  std::vector<BareRun> bare;
  std::vector<LauncherRun> launcher;
  // A failed run ends the runs; the figures of the runs before it are still printed.
  int status = 0;
  for (long i = 0; i < settings.runs; ++i) {
    auto bare_one = bare_run(bare_home.path(), settings);
    if (!bare_one) {
      std::fprintf(stderr, "run %ld, bare window: %s\n", i + 1, bare_one.error().c_str());
      status = 1;
      break;
    }
    auto launcher_one = launcher_run(launcher_home.path(), settings);
    if (!launcher_one) {
      std::fprintf(stderr, "run %ld, launcher: %s\n", i + 1, launcher_one.error().c_str());
      status = 1;
      break;
    }
    std::printf("run %ld: bare window shown %.0f ms, %.1f MB | launcher mounted %.0f ms, start-up done %.0f ms, "
                "%.1f MB at rest",
                i + 1, bare_one->shown_ms, total(bare_one->memory) / 1024.0, launcher_one->mounted_ms,
                launcher_one->ready_ms, total(launcher_one->memory) / 1024.0);
    if (settings.hidden_ms > 0) std::printf(", %.1f MB hidden", total(launcher_one->hidden) / 1024.0);
    std::printf("\n");
    std::fflush(stdout);
    bare.push_back(std::move(*bare_one));
    launcher.push_back(std::move(*launcher_one));
  }

  if (launcher.empty()) return status;
  std::vector<double> shown, mounted, ready;
  std::vector<Memory> bare_memory, rest_memory, hidden_memory;
  for (const BareRun& run : bare) {
    shown.push_back(run.shown_ms);
    bare_memory.push_back(run.memory);
  }
  for (const LauncherRun& run : launcher) {
    mounted.push_back(run.mounted_ms);
    ready.push_back(run.ready_ms);
    rest_memory.push_back(run.memory);
    hidden_memory.push_back(run.hidden);
  }
  const double bare_ms = median(shown);
  const double bare_mb = median_mb(bare_memory);
  std::printf("\nmedians of %zu alternating runs     launcher    bare window (shows its page)\n", launcher.size());
  const auto line = [](const char* what, double value, double reference, const char* unit) {
    std::printf("%-40s %8.1f %s %8.1f %s   %.2fx\n", what, value, unit, reference, unit, value / reference);
  };
  line("start to \"Mounting root component\"", median(mounted), bare_ms, "ms");
  line("start to the end of the start-up sequence", median(ready), bare_ms, "ms");
  line("memory at rest on the server page", median_mb(rest_memory), bare_mb, "MB");
  if (settings.hidden_ms > 0) line("memory hidden while the game runs", median_mb(hidden_memory), bare_mb, "MB");
  const double bare_own = median_mb(bare_memory, "unshared");
  line("  own pages at rest (not shared)", median_mb(rest_memory, "unshared"), bare_own, "MB");
  if (settings.hidden_ms > 0) line("  own pages hidden (not shared)", median_mb(hidden_memory, "unshared"), bare_own, "MB");
  std::printf("\n");
  print_parts("bare window at rest", bare_memory);
  print_parts("launcher at rest   ", rest_memory);
  if (settings.hidden_ms > 0) print_parts("launcher hidden    ", hidden_memory);
  return status;
}
