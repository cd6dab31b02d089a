#include "lib/startup/startup.hpp"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "lib/base/identity.hpp"
#include "lib/base/log.hpp"
#include "lib/base/log_file.hpp"
#include "lib/base/private_files.hpp"
#include "lib/base/tasks.hpp"
#include "lib/bridge/page_handlers.hpp"
#include "lib/own_commands/own_commands.hpp"
#include "lib/startup/app_context.hpp"
#include "lib/startup/shared_http_client.hpp"
#include "lib/startup/shell_config.hpp"
#include "lib/startup/single_instance.hpp"

namespace vv {
namespace {

// The data folder and its logs folder, for this user alone.
std::expected<void, std::string> make_data_folders() {
  if (app_data_dir().empty()) return std::unexpected("no home folder is known for this user");
  if (auto made = make_private_folder(app_data_dir()); !made) return made;
  return make_private_folder(app_log_dir());
}

// The log file: <log folder>/<product name>.log, appended to. Without it the records still go
// to standard output.
void open_log_file() {
  const std::filesystem::path file = app_log_dir() / (std::string(kProductName) + ".log");
  auto sink = log::open_file_sink(file);
  if (!sink) {
    std::fprintf(stderr, "cannot open the log file %s: %s\n", file.c_str(), sink.error().c_str());
    return;
  }
  log::add_sink(std::move(*sink));
}

// Ends the process at once with `code` once the log is written out: worker threads that still
// run (a download, a supervision loop) are abandoned rather than unwound.
[[noreturn]] void finish(int code) {
  log::flush();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(code);
}

// How long the exit waits for the running tasks to end once they are asked to stop.
constexpr std::chrono::seconds kTasksEndWait{3};

// The application once its window exists, for the hand-over of later starts.
std::atomic<App*> running_app{nullptr};

void on_later_start(std::vector<std::string> arguments, std::string working_dir) {
  App* app = running_app.load();
  if (!app) {  // still starting: there is no window to focus yet
    log::info(log::kMain, kAnotherInstanceRecord);
    return;
  }
  app->post_to_main([app, arguments = std::move(arguments), working_dir = std::move(working_dir)] {
    focus_main_window_on_second_instance(*app, arguments, working_dir);
  });
}

ShellOptions read_options(const std::vector<std::string>& args) {
  ShellOptions options;
#ifdef VOVIVEREVU_AUTOMATION
  for (const std::string& arg : args) {
    if (arg == "--automation") options.automation = true;
  }
#else
  (void)args;
#endif
  return options;
}

}  // namespace

[[noreturn]] void run(int argc, char** argv, Platform platform) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // First, so that a later start hands over before it sets anything up.
  if (!acquire_single_instance(args, &on_later_start)) finish(0);
  if (auto folders = make_data_folders(); !folders) {
    const std::string text = "the data folder cannot be used: " + folders.error();
    log::error(log::kMain, text);
    std::fprintf(stderr, "error while running the application: %s\n", text.c_str());
    finish(101);
  }
  open_log_file();
  log::info(log::kMain, "Starting launcher");

  auto context = build_app_context_on_own_thread();
  if (!context) {
    std::fprintf(stderr,
                 "error while running the application: the generated context failed during its "
                 "creation: %s\n",
                 context.error().c_str());
    finish(101);
  }

  // The context and the shared HTTP client stay until the process ends: workers may still reach
  // them after the event loop. The client is made before the shell, so that every page call finds
  // it.
  static const AppContext app_context = std::move(*context);
  static const std::shared_ptr<tarnwick::http::Client> client =
      tarnwick::http::Client::create(shared_client_options());
  const auto page = [](App& app) {
    return make_page_handlers(app, app_context.updater, app_context.assets, own_commands(*client));
  };
  const auto setup = [](ShellSetup& shell) {
    running_app.store(&shell.app());
    return setup_launcher(shell);
  };
  const int code = platform.run_shell(shell_config(app_context), read_options(args),
                                      std::move(platform.services), page, setup);
  // No new work from here; a running launch stops at its next step.
  if (!tasks().shut_down(kTasksEndWait)) log::info(log::kMain, "Tasks still running at exit are abandoned");
  finish(code);
}

}  // namespace vv
