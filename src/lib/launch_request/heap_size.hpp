#pragma once

#include <cstdint>

#include "error/app_error.hpp"

namespace vv {

// The game's maximum heap in megabytes for the request's `memory` (units of 512 MB: 4 gives
// 2048). 0 (no heap the Java runtime would start with) and a count whose megabytes do not fit
// in 64 bits (that would wrap round to a small heap) are refused with General
// "Invalid memory size".
AppResult<std::uint64_t> heap_megabytes(std::uint64_t memory);

}  // namespace vv
