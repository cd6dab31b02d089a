#pragma once

#include <sched.h>

#include <optional>

namespace bench {

// The processors this process may use, split in two: the first `count` for a server process and
// the rest for everything else, so that the two never share a processor, as when the server is
// another machine.
struct CpuSplit {
  cpu_set_t server;
  cpu_set_t rest;

  // Nothing when `count` does not leave at least one processor on each side.
  static std::optional<CpuSplit> first(long count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (count <= 0 || ::sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        count >= CPU_COUNT(&allowed)) {
      return std::nullopt;
    }
    CpuSplit split;
    CPU_ZERO(&split.server);
    CPU_ZERO(&split.rest);
    long taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed)) continue;
      if (taken < count) {
        CPU_SET(cpu, &split.server);
        ++taken;
      } else {
        CPU_SET(cpu, &split.rest);
      }
    }
    return split;
  }
};

// Holds the calling thread, and every thread and process it starts from now on, to `cpus`.
inline bool hold_to(const cpu_set_t& cpus) { return ::sched_setaffinity(0, sizeof cpus, &cpus) == 0; }

}  // namespace bench
