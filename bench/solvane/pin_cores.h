#pragma once

// Pinning a benchmark's process to some of its processors (Linux).

#include <sched.h>

#include <cstddef>

// Keeps the calling thread, and the threads it starts, on the first cores processors
// of own (the process's affinity mask). False when own has fewer or the system refuses.
inline bool PinToCores(const cpu_set_t& own, int cores) {
  cpu_set_t pinned;
  CPU_ZERO(&pinned);
  int taken = 0;
  for (std::size_t p = 0; p < CPU_SETSIZE && taken < cores; ++p) {
    if (CPU_ISSET(p, &own)) {
      CPU_SET(p, &pinned);
      ++taken;
    }
  }
  return taken == cores && sched_setaffinity(0, sizeof pinned, &pinned) == 0;
}
