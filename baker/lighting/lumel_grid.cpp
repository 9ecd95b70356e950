// Lumel grids and the blocks that hold the grids of a scene.

#include "baker/lighting/lumel_grid.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#elif defined(_WIN32)
#include <malloc.h>
#endif

namespace baker {

namespace {

// Blocks start on, and are rounded up to, this many bytes: the large pages the
// system may back them with.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

// A block of bytes on the given alignment. The Windows C library has no
// aligned_alloc, and its aligned blocks need a free of their own, so there every
// block is an aligned one.
void* AllocateBlock(std::size_t alignment, std::size_t bytes) {
#if defined(_WIN32)
  return _aligned_malloc(bytes, alignment);
#else
  return alignment <= alignof(std::max_align_t) ? std::malloc(bytes)
                                                : std::aligned_alloc(alignment, bytes);
#endif
}

void FreeBlock(void* memory) {
#if defined(_WIN32)
  _aligned_free(memory);
#else
  std::free(memory);
#endif
}

}  // namespace

LumelBlock::LumelBlock(std::size_t count, bool largePages) {
  if (count == 0) return;
  if (count > (SIZE_MAX - kLargePage) / sizeof(Lumel)) throw std::bad_alloc();
  void* memory = nullptr;
  if (largePages) {
    const std::size_t bytes = (count * sizeof(Lumel) + kLargePage - 1) / kLargePage * kLargePage;
    memory = AllocateBlock(kLargePage, bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: without large pages the block works the same, only slower to touch.
    if (memory != nullptr) (void)madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  } else {
    memory = AllocateBlock(alignof(Lumel), count * sizeof(Lumel));
  }
  if (memory == nullptr) throw std::bad_alloc();
  data_ = static_cast<Lumel*>(memory);
}

LumelBlock::~LumelBlock() {
  FreeBlock(data_);
}

LumelGrid::LumelGrid(std::shared_ptr<LumelBlock> block, Lumel* first, std::size_t count)
    : block_(std::move(block)), data_(first), size_(count) {}

LumelGrid::LumelGrid(const LumelGrid& other) {
  resize(other.size_);
  std::copy(other.begin(), other.end(), data_);
}

LumelGrid& LumelGrid::operator=(const LumelGrid& other) {
  if (this != &other) *this = LumelGrid(other);
  return *this;
}

LumelGrid::LumelGrid(LumelGrid&& other) noexcept
    : block_(std::move(other.block_)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

LumelGrid& LumelGrid::operator=(LumelGrid&& other) noexcept {
  if (this != &other) {
    block_ = std::move(other.block_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Lumel& LumelGrid::at(std::size_t i) {
  if (i >= size_) throw std::out_of_range("lumel index beyond the grid");
  return data_[i];
}

const Lumel& LumelGrid::at(std::size_t i) const {
  if (i >= size_) throw std::out_of_range("lumel index beyond the grid");
  return data_[i];
}

void LumelGrid::resize(std::size_t count) {
  auto block = std::make_shared<LumelBlock>(count);
  Lumel* data = block->data();
  const std::size_t kept = std::min(count, size_);
  for (std::size_t i = 0; i < count; ++i) {
    new (data + i) Lumel(i < kept ? data_[i] : Lumel{});
  }
  block_ = std::move(block);
  data_ = data;
  size_ = count;
}

}  // namespace baker
