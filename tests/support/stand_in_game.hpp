#pragma once

// A game process for the tests of the game slot and its users: a shell running `script`.

#include <signal.h>

#include <stdexcept>
#include <string>

#include "minecraft/game_process.hpp"
#include "util/child_process.hpp"

namespace vv::testing {

// Starts `/bin/sh -c script` as the game; throws when it cannot be started.
inline tarnwick::GameProcess start_stand_in_game(const std::string& script = "exec sleep 30") {
  auto started = tarnwick::start_child({.program = "/bin/sh", .arguments = {"-c", script}});
  if (!started) throw std::runtime_error(started.error().debug());
  return std::move(started->process);
}

// Whether the process `pid` exists (not yet reaped).
inline bool runs(pid_t pid) { return ::kill(pid, 0) == 0; }

}  // namespace vv::testing
