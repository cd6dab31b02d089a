#include "lib/shell/linux/heap_policy.hpp"

#include <malloc.h>

namespace vv {

void give_freed_memory_back() {
  // Blocks from 1 MiB up are mapped on their own and unmapped when freed; a heap's free top
  // past 2 MiB is handed back. Setting them stops the C library from moving them.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 2 << 20);
}

}  // namespace vv
