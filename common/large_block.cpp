// Large blocks: aligned to, and rounded up to, a large page, with the advice to
// back the large pages they fill with large pages where the system takes it. On Linux
// each block is a mapping of its own, given back whole when it is freed: in the heap,
// the advice would stay on memory that later holds small blocks, keeping whole large
// pages resident for them. Middle-sized blocks share large pages (slabs) that are
// given back when their last block is freed.

#include "common/large_block.h"

#include <cstddef>
#include <cstdlib>
#include <mutex>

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

// Middle-sized blocks, one slab after the other. A slab is one large page of a
// mapping of its own, taken from its start; it is given back to the system when its
// last block is freed, or, if blocks still come from it, taken again from its start.
// A bake frees most of these blocks soon after making them, so a few slabs serve it.
class SlabPool {
 public:
  void* Allocate(std::size_t bytes) {
    bytes = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (current_ == nullptr || HeaderOf(current_).used + bytes > kLargePage) {
      if (current_ != nullptr && HeaderOf(current_).live == 0) {
        HeaderOf(current_).used = kAlignment;
      } else {
        void* slab = MapAligned(kLargePage);
        if (slab == nullptr) throw std::bad_alloc();
        (void)madvise(slab, kLargePage, MADV_HUGEPAGE);
        current_ = static_cast<std::byte*>(slab);
        HeaderOf(current_) = {kAlignment, 0};
      }
    }
    Header& header = HeaderOf(current_);
    void* block = current_ + header.used;
    header.used += bytes;
    ++header.live;
    return block;
  }

  void Free(void* block, std::size_t bytes) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    auto* slab = reinterpret_cast<std::byte*>(address / kLargePage * kLargePage);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (--HeaderOf(slab).live > 0) {
      // Its place is never taken again while the slab lives: the small pages that lie
      // wholly inside it go back to the system now.
      const std::uintptr_t first = (address + kSmallPage - 1) / kSmallPage * kSmallPage;
      const std::uintptr_t last = (address + bytes) / kSmallPage * kSmallPage;
      if (last > first) {
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
      }
      return;
    }
    if (slab == current_) {
      HeaderOf(slab).used = kAlignment;
    } else {
      (void)munmap(slab, kLargePage);
    }
  }

 private:
  // At the start of each slab; the blocks follow it.
  struct Header {
    std::size_t used;  // bytes taken from the slab's start, the header's included
    std::size_t live;  // blocks not yet freed
  };
  static constexpr std::size_t kAlignment = 64;
  static constexpr std::uintptr_t kSmallPage = 4096;
  static_assert(sizeof(Header) <= kAlignment && kLargeBlockMinimum + kAlignment <= kLargePage);

  static Header& HeaderOf(std::byte* slab) { return *reinterpret_cast<Header*>(slab); }

  std::mutex mutex_;
  std::byte* current_ = nullptr;  // the slab blocks come from
};

// One pool for the process, as the heap is; never destroyed, since blocks may be
// freed while static objects are destroyed.
SlabPool& Slabs() {
  static SlabPool* const pool = new SlabPool;
  return *pool;
}
#endif

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
#if defined(KS_MAPPED_BLOCKS)
  if (bytes >= kSharedBlockMinimum && bytes < kLargeBlockMinimum) return Slabs().Allocate(bytes);
#endif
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
  // A last large page that the block fills to less than an eighth keeps small pages,
  // so that memory the block never uses is not resident; from an eighth (256 KB) on,
  // first touching it one small page at a time costs more than a large page.
  std::size_t advised = bytes / kLargePage * kLargePage;
  if (bytes - advised >= kLargePage / 8) advised += kLargePage;
  (void)madvise(block, advised, MADV_HUGEPAGE);
#endif
  return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
#if defined(KS_MAPPED_BLOCKS)
  if (bytes >= kSharedBlockMinimum && bytes < kLargeBlockMinimum) {
    Slabs().Free(block, bytes);
    return;
  }
#endif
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
