// Large blocks: aligned to, and rounded up to, a large page, with the advice to
// back the large pages they fill with large pages where the system takes it. On Linux
// each block is a mapping of its own, given back whole when it is freed: in the heap,
// the advice would stay on memory that later holds small blocks, keeping whole large
// pages resident for them.

#include "common/large_block.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#elif defined(_WIN32)
#include <malloc.h>
#endif

// Under AddressSanitizer the blocks come from the heap, where it guards their edges
// and finds leaks.
#if defined(__SANITIZE_ADDRESS__)
#define KS_HEAP_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KS_HEAP_BLOCKS 1
#endif
#endif
#if defined(__linux__) && !defined(KS_HEAP_BLOCKS)
#define KS_MAPPED_BLOCKS 1
#endif

namespace common {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t RoundedToLargePages(std::size_t bytes) {
  return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

#if defined(KS_MAPPED_BLOCKS)
// rounded bytes (a multiple of kLargePage) starting on a large page: a mapping one
// large page longer, cut down to the aligned part.
void* MapAligned(std::size_t rounded) {
  const std::size_t mapped = rounded + kLargePage;
  void* area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
  const std::size_t head = aligned - start;
  if (head > 0) (void)munmap(area, head);
  const std::size_t tail = mapped - head - rounded;
  if (tail > 0) (void)munmap(reinterpret_cast<void*>(aligned + rounded), tail);
  return reinterpret_cast<void*>(aligned);
}
#endif

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
  if (bytes < kLargeBlockMinimum) return ::operator new(bytes);
  if (bytes > SIZE_MAX / 2 - kLargePage) throw std::bad_alloc();
  const std::size_t rounded = RoundedToLargePages(bytes);
#if defined(KS_MAPPED_BLOCKS)
  void* block = MapAligned(rounded);
#elif defined(_WIN32)
  // The Windows C library has no aligned_alloc, and its aligned blocks need a free of
  // their own.
  void* block = _aligned_malloc(rounded, kLargePage);
#else
  void* block = std::aligned_alloc(kLargePage, rounded);
#endif
  if (block == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only advice: without large pages the block works the same, only slower to touch.
  // The part of the last large page beyond bytes keeps small pages, so that memory
  // the block never uses is never resident.
  (void)madvise(block, bytes / kLargePage * kLargePage, MADV_HUGEPAGE);
#endif
  return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < kLargeBlockMinimum) {
    ::operator delete(block);
    return;
  }
#if defined(KS_MAPPED_BLOCKS)
  (void)munmap(block, RoundedToLargePages(bytes));
#elif defined(_WIN32)
  _aligned_free(block);
#else
  std::free(block);
#endif
}

}  // namespace common
