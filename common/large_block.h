#pragma once

// Memory for the big arrays of a run: the patches, lumels and lightmap pages of a
// bake. Blocks of a megabyte and more start on a large-page boundary and ask the
// system to back them with large pages. First touching fresh memory one small page
// at a time costs more than the work on it in a short bake; large pages cut that
// cost by a factor of hundreds. On Linux, blocks from 16 KB up share large pages;
// elsewhere, and below that, smaller blocks come from operator new.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace common {

// Blocks of at least this many bytes get large pages of their own.
constexpr std::size_t kLargeBlockMinimum = std::size_t{1} << 20;
// Blocks from this size up to kLargeBlockMinimum share large pages where the system
// maps blocks itself (Linux).
constexpr std::size_t kSharedBlockMinimum = std::size_t{16} << 10;

// bytes of memory on an alignment of at most alignof(std::max_align_t); throws
// std::bad_alloc when there is none. Its contents are unspecified.
void* AllocateLargeBlock(std::size_t bytes);
// Frees a block of AllocateLargeBlock with the same size.
void FreeLargeBlock(void* block, std::size_t bytes) noexcept;

// A standard allocator over AllocateLargeBlock.
template <class T>
struct LargePageAllocator {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  using value_type = T;

  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateLargeBlock(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept {
    FreeLargeBlock(block, count * sizeof(T));
  }

  template <class U>
  bool operator==(const LargePageAllocator<U>&) const noexcept {
    return true;
  }
};

// A vector whose storage, once it is large, lies on large pages.
template <class T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;

}  // namespace common
