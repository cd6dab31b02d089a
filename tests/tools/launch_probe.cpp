// launch_probe --request FILE [--launcher-url URL] [--manifest-url URL] [--runtime-index-url URL]
//              [--assets-base URL] [--fabric-base URL] [--quilt-base URL] [--forge-maven URL]
//              [--neoforge-maven URL] [--platform windows|linux] [--wait]
// Runs the page command `launch` through the real dispatcher for the page's arguments in FILE
// ({"cfg": {...}}), with a window that only reports what is asked of it. Services not given
// on the command line are the compiled settings'. Prints one line per page event
// ("event progress {...}", "event crash {...}"), per window request ("window hide",
// "window show", "window focus") and per exit request ("exit 1"), and last "answer null" or
// "refused <the refusal as a JSON string>"; exits 0 after an answer, 1 after a refusal. With
// --wait, a started game is waited for until its supervision has reported its end.
// The log's records go to the standard error stream. Usage errors exit 2.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "command_line/options.hpp"
#include "commands/game_slot.hpp"
#include "commands/launch_environment.hpp"
#include "http/client.hpp"
#include "lib/base/identity.hpp"
#include "lib/base/log.hpp"
#include "lib/base/settings.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/own_commands/own_commands.hpp"
#include "platform.hpp"
#include "support/desktop_stand_ins.hpp"

namespace {

namespace command_line = tarnwick::command_line;
using namespace std::chrono_literals;
using vv::commands::LaunchEnvironment;

// The probe's report, one line at a time, on the saved standard output.
class Report {
 public:
  explicit Report(FILE* out) : out_(out) {}

  void line(const std::string& text) {
    std::lock_guard lock(mutex_);
    write(text);
  }
  // The report's last line: what still comes (supervision's requests at a game's end) is left
  // out.
  void last_line(const std::string& text) {
    std::lock_guard lock(mutex_);
    write(text);
    closed_ = true;
  }
  int focus_count() {
    std::lock_guard lock(mutex_);
    return focus_count_;
  }
  // Waits until no line has come for `quiet`.
  void settle(std::chrono::milliseconds quiet) {
    for (;;) {
      std::chrono::steady_clock::time_point last;
      {
        std::lock_guard lock(mutex_);
        last = last_;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now - last >= quiet) return;
      std::this_thread::sleep_for(quiet - (now - last));
    }
  }

 private:
  void write(const std::string& text) {
    if (closed_) return;
    std::fputs((text + "\n").c_str(), out_);
    std::fflush(out_);
    last_ = std::chrono::steady_clock::now();
    if (text == "window focus") ++focus_count_;
  }

  FILE* out_;
  std::mutex mutex_;
  bool closed_ = false;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  int focus_count_ = 0;
};

class ReportingWindow final : public vv::Window {
 public:
  explicit ReportingWindow(Report& report) : report_(report) {}
  std::string label() const override { return "main"; }
  void show() override { set_visible(true, "show"); }
  void hide() override { set_visible(false, "hide"); }
  void set_focus() override { report_.line("window focus"); }
  void minimize() override { report_.line("window minimize"); }
  void close() override { report_.line("window close"); }
  void toggle_maximize() override { report_.line("window toggle_maximize"); }
  void set_fullscreen(bool on) override { report_.line(on ? "window fullscreen" : "window unfullscreen"); }
  void start_dragging() override { report_.line("window start_dragging"); }
  State state() const override {
    std::lock_guard lock(mutex_);
    State state;
    state.visible = visible_;
    return state;
  }

 private:
  void set_visible(bool visible, const char* request) {
    {
      std::lock_guard lock(mutex_);
      visible_ = visible;
    }
    report_.line(std::string("window ") + request);
  }
  Report& report_;
  mutable std::mutex mutex_;
  bool visible_ = true;
};

// The application as the launch sees it: everything it asks is reported.
class ReportingApp final : public vv::App {
 public:
  explicit ReportingApp(Report& report)
      : report_(report), window_(std::make_shared<ReportingWindow>(report)) {}

  void emit(std::string_view event, const vv::Json& payload) override {
    report_.line("event " + std::string(event) + " " + payload.dump());
  }
  std::shared_ptr<vv::Window> window(std::string_view label) override {
    return label == "main" ? window_ : nullptr;
  }
  void exit(int code) override { report_.line("exit " + std::to_string(code)); }
  void post_to_main(std::function<void()> task) override { task(); }
  bool main_loop_running() const override { return true; }
  // A launch asks nothing of the desktop's services.
  vv::Dialogs& dialogs() override { return dialogs_; }
  vv::Displays& displays() override { return displays_; }
  vv::Desktop& desktop() override { return desktop_; }
  vv::CredentialStore& credentials() override { return credentials_; }

 private:
  Report& report_;
  std::shared_ptr<ReportingWindow> window_;
  vv::testing::StandInDialogs dialogs_;
  vv::testing::StandInDisplays displays_;
  vv::testing::StandInDesktop desktop_;
  vv::testing::StandInCredentialStore credentials_;
};

struct Settings {
  LaunchEnvironment environment = vv::commands::launch_environment(vv::compiled_settings());
  std::string request_file;
  bool wait = false;
};

std::vector<command_line::Option> options(Settings& s) {
  using command_line::non_empty;
  LaunchEnvironment& e = s.environment;
  tarnwick::Endpoints& endpoints = e.endpoints;
  return {
      {.name = "--request", .target = non_empty(s.request_file), .value = "FILE",
       .help = "the page's arguments of `launch`: {\"cfg\": {...}}", .required = true},
      {"--launcher-url", non_empty(e.launcher_url), "URL"},
      {"--manifest-url", non_empty(endpoints.version_manifest_url), "URL"},
      {"--runtime-index-url", non_empty(endpoints.java_runtime_list_url), "URL"},
      {"--assets-base", non_empty(endpoints.asset_objects_base), "URL"},
      {"--fabric-base", non_empty(endpoints.fabric_meta_base), "URL"},
      {"--quilt-base", non_empty(endpoints.quilt_meta_base), "URL"},
      {"--forge-maven", non_empty(endpoints.forge_maven_base), "URL"},
      {"--neoforge-maven", non_empty(endpoints.neoforge_maven_base), "URL"},
      {"--platform",
       [&e](const std::string& v) {
         const tarnwick::Platform* platform = tarnwick::Platform::by_name(v);
         if (platform) e.platform = *platform;
         return platform != nullptr;
       },
       "windows|linux"},
      {"--wait", &s.wait, {}, "wait for a started game until its supervision reports its end"},
  };
}

std::optional<vv::Json> read_request(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  vv::Json request = vv::Json::parse(text.str(), nullptr, false);
  if (request.is_discarded()) return std::nullopt;
  return request;
}

// Whether the game that the launch put into the slot has ended (or is gone).
bool game_over() {
  auto guard = vv::commands::game_process().lock();
  return !guard.game_running();
}

[[noreturn]] void finish(int code) {
  vv::log::flush();
  std::fflush(nullptr);
  _exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  const auto table = options(settings);
  if (auto parsed = command_line::parse(table, argc, argv); !parsed) {
    std::cerr << parsed.error() << '\n' << command_line::usage("launch_probe", table);
    return command_line::kUsageError;
  }
  auto request = read_request(settings.request_file);
  if (!request) {
    std::cerr << "cannot read a JSON document from " << settings.request_file << '\n';
    return 2;
  }

  // The report keeps the standard output; everything else written there (the log) goes to the
  // standard error stream. The report's copy is close-on-exec: a game that outlives the probe
  // must not keep its reader waiting.
  FILE* out = ::fdopen(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0), "w");
  if (!out || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 2;
  Report report(out);

  tarnwick::http::ClientOptions client_options;
  client_options.user_agent = std::string(vv::kUserAgent);
  const auto client = tarnwick::http::Client::create(std::move(client_options));
  ReportingApp app(report);

  std::promise<vv::Answer> answered;
  auto answer = answered.get_future();
  vv::Invocation invocation;
  invocation.command = "launch";
  invocation.args = std::move(*request);
  invocation.origin = vv::CallOrigin{.window_label = "main", .top_frame = true, .local = true};
  invocation.answer = [&answered](vv::Answer given) { answered.set_value(std::move(given)); };
  vv::CommandTable commands(app, vv::PermissionTable{}, {}, vv::own_commands(*client, settings.environment));
  commands.dispatch(std::move(invocation));
  const vv::Answer result = answer.get();

  if (result && settings.wait) {
    // Supervision's last request at a game's end is the focus; it comes at its next turn, at
    // most about a second after the end (none when the game's state cannot be read).
    std::optional<std::chrono::steady_clock::time_point> give_up;
    while (report.focus_count() == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (!give_up && game_over()) give_up = now + 3s;
      if (give_up && now > *give_up) break;
      std::this_thread::sleep_for(100ms);
    }
  }
  report.settle(200ms);  // progress events still on their way
  if (result) {
    report.last_line("answer " + result->dump());
    finish(0);
  }
  report.last_line("refused " + result.error().dump());
  finish(1);
}
