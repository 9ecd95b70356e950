#pragma once

namespace common {

// The host's processors, as far as the programs ask about them: one function with
// one implementation per platform (host_cores_posix.cpp, host_cores_windows.cpp).

// How many processors this process may run on: those of its affinity mask (which
// taskset, a container's cpuset or the job's start may narrow), not the machine's
// count. At least 1.
int UsableProcessorCount();

}  // namespace common
