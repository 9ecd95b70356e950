#pragma once

#include <cstddef>

// The test program's own operator new: while a limit is set, every request of more
// bytes fails with std::bad_alloc, as from an exhausted heap. 0 lifts the limit.
void SetAllocationLimit(std::size_t bytes);
