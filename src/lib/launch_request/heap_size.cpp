/*
 * Turns a unit count into megabytes, with both refusals made before the multiplication.
 */
#include "lib/launch_request/heap_size.hpp"

#include <limits>

namespace vv {

AppResult<std::uint64_t> heap_megabytes(std::uint64_t memory) {
  constexpr std::uint64_t kMegabytesPerUnit = 512;
  // Dividing the limit instead of multiplying the input keeps the check itself from overflowing.
  if (memory == 0 || memory > std::numeric_limits<std::uint64_t>::max() / kMegabytesPerUnit) {
    return fail(AppError::general("Invalid memory size"));
  }
  return memory * kMegabytesPerUnit;
}

}  // namespace vv
