// The host's processors on POSIX systems: Linux tells a process its affinity mask;
// elsewhere the count of online processors stands in for it.
#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cerrno>
#include <thread>

#include "common/host_cores.h"

namespace common {

int UsableProcessorCount() {
#if defined(__linux__)
  // The mask may cover more processors than a cpu_set_t: it grows until the system
  // takes it.
  for (int processors = 1024; processors <= (1 << 20); processors *= 2) {
    cpu_set_t* mask = CPU_ALLOC(static_cast<unsigned>(processors));
    if (mask == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(static_cast<unsigned>(processors));
    CPU_ZERO_S(size, mask);
    const bool got = sched_getaffinity(0, size, mask) == 0;
    const int usable = got ? CPU_COUNT_S(size, mask) : 0;
    const bool tooSmall = !got && errno == EINVAL;
    CPU_FREE(mask);
    if (got) return std::max(usable, 1);
    if (!tooSmall) break;
  }
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace common
