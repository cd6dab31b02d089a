// The page's web process over many repeats of one page action, in the launcher built for the
// local services with a signed-in account: a news turn, a page change (home <-> settings), a
// switch flip on the settings page, an opening and closing of the account menu; first, as the
// yardstick, the driving alone (what a news turn reads and waits for, without its click). For
// each: a few warm-up repeats, then rounds of `repeats` actions, each followed by an idle pause;
// before each pause the page's script engine is made to collect (it allocates and drops about
// 100 MB), after it the anonymous memory (heaps, the script engine's, decoded pictures) of the
// web process (/proc/<pid>/smaps_rollup), which other WebKit programs on the machine do not move.
// Each action waits for its visible result and the end of the page's animations
// (tests/window/support/page_actions.hpp).
// Runs inside a desktop session (scripts/with-desktop) with fixture_services started by itself.
//
//   page_actions_bench [--repeats=100] [--rounds=3] [--idle-ms=15000]
//   [--only=reading|news|pages|switch|menu]

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "command_line/options.hpp"
#include "window/support/fixture_services.hpp"
#include "window/support/launcher_session.hpp"
#include "window/support/page_actions.hpp"
#include "window/support/page_driver.hpp"

namespace {

struct Settings {
  long repeats = 100;
  long rounds = 3;
  long idle_ms = 15000;
  std::string only;
};

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  const std::vector<tarnwick::command_line::Option> options = {
      {"--repeats", &settings.repeats, "N", "actions per round (100)"},
      {"--rounds", &settings.rounds, "N", "rounds per action (3)"},
      {"--idle-ms", &settings.idle_ms, "MS", "the pause before each reading (15000)"},
      {"--only", &settings.only, "ACTION", "reading, news, pages, switch or menu alone"},
  };
  if (auto parsed = tarnwick::command_line::parse(options, argc, argv); !parsed) {
    std::fprintf(stderr, "%s\n%s", parsed.error().c_str(),
                 tarnwick::command_line::usage("page_actions_bench", options).c_str());
    return tarnwick::command_line::kUsageError;
  }
  if (!vv::test::built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) {
    std::fprintf(stderr,
                 "the launcher was not built for the local services (configure with "
                 "-DVOVIVEREVU_SETTINGS=<folder>/settings.json from scripts/local-settings)\n");
    return 2;
  }
  auto services = vv::test::FixtureServices::start();
  if (!services) {
    std::fprintf(stderr, "%s\n", services.error().c_str());
    return 1;
  }
  auto launcher = vv::test::LauncherSession::start();
  if (!launcher) {
    std::fprintf(stderr, "%s\n", launcher.error().c_str());
    return 1;
  }
  vv::test::PageDriver page((*launcher)->driver());
  if (auto signed_in = vv::test::sign_in_to_server_page(page); !signed_in) {
    std::fprintf(stderr, "%s\n", signed_in.error().c_str());
    return 1;
  }
  const auto idle = [&] {
    if (auto pressed = vv::test::press_script_collector(page); !pressed)
      std::fprintf(stderr, "%s\n", pressed.error().c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.idle_ms));
    return vv::test::web_process_anonymous_mb();
  };

  std::printf(
      "web process's anonymous memory after a collection and %ld ms idle, rounds of %ld actions\n",
      settings.idle_ms, settings.repeats);
  int status = 0;
  std::vector<vv::test::PageAction> actions = vv::test::page_actions();
  actions.insert(actions.begin(), vv::test::reading_only());
  for (const vv::test::PageAction& action : actions) {
    if (!settings.only.empty() && settings.only != action.name) continue;
    auto ready = action.prepare(page);
    if (ready) ready = vv::test::repeat_action(action, page, 10);
    if (!ready) {
      std::fprintf(stderr, "%s: %s\n", action.name.c_str(), ready.error().c_str());
      status = 1;
      continue;
    }
    const double start = idle();
    std::printf("%-34s start %.1f MB", action.what.c_str(), start);
    std::fflush(stdout);
    double last = start;
    for (long round = 0; round < settings.rounds; ++round) {
      if (auto done = vv::test::repeat_action(action, page, settings.repeats); !done) {
        std::fprintf(stderr, "\n%s\n", done.error().c_str());
        status = 1;
        break;
      }
      last = idle();
      std::printf(" | %.1f", last);
      std::fflush(stdout);
    }
    std::printf("  => %+.2f MB per 100 actions\n",
                (last - start) * 100.0 / (settings.repeats * settings.rounds));
    std::fflush(stdout);
  }
  return status;
}
