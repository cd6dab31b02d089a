#pragma once

#include "error.hpp"
#include "minecraft/config.hpp"

namespace tarnwick {

// Whether the data folder can be named on the game's class path and library path: its absolute
// path must not hold the platform's class path separator, which would split those lists. `IO`
// naming the path and the character otherwise; nothing is touched on disk.
Result<> check_data_folder(const GameConfig& config);

}  // namespace tarnwick
