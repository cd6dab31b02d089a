#pragma once

namespace vv {

// Fixes the C library's heap thresholds so that memory freed after a large piece of work goes
// back to the system. Left to itself, the first large block freed raises the threshold for
// blocks of their own to its size (up to 32 MiB) and the trim threshold to twice that: each heap
// then keeps up to 64 MiB of freed memory at its top, which malloc_trim does not give back for a
// thread's heap (a page's 32 MiB body left 64 MiB more behind at each read). Call it first in
// main, before any thread starts.
void give_freed_memory_back();

}  // namespace vv
