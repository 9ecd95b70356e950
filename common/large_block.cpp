// Large blocks: aligned to, and rounded up to, a large page, with the advice to
// back the large pages they fill with large pages where the system takes it.

#include "common/large_block.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#elif defined(_WIN32)
#include <malloc.h>
#endif

namespace common {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t RoundedToLargePages(std::size_t bytes) {
  return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
  if (bytes < kLargeBlockMinimum) return ::operator new(bytes);
  if (bytes > SIZE_MAX - kLargePage) throw std::bad_alloc();
  const std::size_t rounded = RoundedToLargePages(bytes);
  // The Windows C library has no aligned_alloc, and its aligned blocks need a free of
  // their own.
#if defined(_WIN32)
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
#if defined(_WIN32)
  _aligned_free(block);
#else
  std::free(block);
#endif
}

}  // namespace common
