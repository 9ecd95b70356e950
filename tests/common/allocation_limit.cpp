// Replaces the program's operator new and delete. In a file of its own, so that no
// caller sees the free behind delete and takes it for a mismatch.
#include "tests/common/allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocationLimit{0};  // 0: no limit

}  // namespace

void SetAllocationLimit(std::size_t bytes) {
  allocationLimit.store(bytes, std::memory_order_relaxed);
}

void* operator new(std::size_t size) {
  const std::size_t limit = allocationLimit.load(std::memory_order_relaxed);
  if (limit != 0 && size > limit) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
