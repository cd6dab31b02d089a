#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>

#include "commands/game_slot.hpp"
#include "lib/json.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/window.hpp"

namespace vv::commands {

// The page's "crash" payload: {"title", "message"}.
Json crash_payload();

// Watches the game stored under `game_id` until it ends, polling once per `period` while
// holding the slot through each wait. A non-zero end (a death by a signal included) logs the
// exit code and emits "crash"; any end then shows and focuses `window`. Ends quietly when the
// game is no longer in the slot (taken out or replaced) or its state cannot be read, and when
// `stop` is requested. Blocks; the launch runs it as a task of its own.
void watch_game_process(App& app, std::shared_ptr<Window> window, GameSlot& slot, std::uint64_t game_id,
                        std::chrono::milliseconds period = std::chrono::seconds(1), std::stop_token stop = {});

}  // namespace vv::commands
