// The host's processors on Windows: the process's affinity mask, which covers the
// processors of its processor group.
#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

#include "common/host_cores.h"

namespace common {

int UsableProcessorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    return std::popcount(static_cast<unsigned long long>(process));
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace common
