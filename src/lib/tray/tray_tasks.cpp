#include "lib/tray/tray_tasks.hpp"

namespace vv {
namespace {

// Kills the game taken out of the slot and waits for its end; failures change nothing.
void stop(std::optional<commands::StoredGame> game) {
  if (!game) return;
  (void)game->process.kill();
  (void)game->process.wait();
}

}  // namespace

void quit_launcher_and_game(App& app, commands::GameSlot& slot) {
  slot.begin_quit();
  commands::GameSlot::Guard guard = slot.lock();
  stop(guard.take());
  app.exit(0);
}

void close_running_game(App& app, commands::GameSlot& slot) {
  {
    commands::GameSlot::Guard guard = slot.lock();
    stop(guard.take());
  }
  if (auto window = app.window("main"); window && !window->state().visible) {
    window->show();
    window->set_focus();
  }
}

}  // namespace vv
