/*
 * Polls a running game's process and reports its end to the page and the window. Each round locks
 * the slot, checks that the watched game is still there, asks for its exit state and then pauses.
 * The loop leaves by a return in every case.
 */
#include "commands/supervision.hpp"

#include <thread>

#include "lib/base/log.hpp"
#include "util/retry.hpp"

namespace vv::commands {
namespace {

constexpr const char* kCrashTitle = "Game crashed!";
constexpr const char* kCrashMessage =
    "It seems like your game just crashed. Please try again or check the crash reports log for more "
    "information.";

void report_end(App& app, Window* window, int exit_code) {
  if (exit_code != 0) {
    log::info(log::kCommands,
              "Launcher closed with a different status code. Game might have crashed. Status code: " +
                  std::to_string(exit_code));
    app.emit("crash", crash_payload());
  }
  if (window) {
    window->show();
    window->set_focus();
  }
}

}  // namespace

Json crash_payload() {
  Json payload = Json::object();
  payload["title"] = kCrashTitle;
  payload["message"] = kCrashMessage;
  return payload;
}

void watch_game_process(App& app, std::shared_ptr<Window> window, GameSlot& slot, std::uint64_t game_id,
                        std::chrono::milliseconds period, std::stop_token stop) {
  for (;;) {
    GameSlot::Guard guard = slot.lock();
    auto& game = guard.game();
    // The slot is locked anew each round, so another game may sit there by now; the id tells it
    // from the watched one.
    if (!game || game->id != game_id) return;
    auto state = game->process.try_wait();
    // Two layers: no outer value means the query failed, an empty inner one that the game still
    // runs.
    if (!state) return;
    if (state->has_value()) {
      report_end(app, window.get(), **state);
      return;
    }
    if (!tarnwick::pause_unless_stopped(period, stop)) return;
  }
}

}  // namespace vv::commands
