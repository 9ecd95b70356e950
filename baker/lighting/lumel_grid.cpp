// Lumel grids and the blocks that hold the grids of a scene.

#include "baker/lighting/lumel_grid.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

#include "common/large_block.h"

namespace baker {

// Keeps lumels in reference-counted blocks, so that a grid is just a pointer and a length into a
// block it helps keep alive. Copying goes through resize, which always builds a fresh block, while
// moving hands over the reference and leaves the source empty. Blocks hand out raw memory, so
// whoever fills one constructs the lumels.
LumelBlock::LumelBlock(std::size_t count) {
  if (count == 0) return;
  // Dividing avoids the wrapped product that would allocate too few bytes.
  if (count > SIZE_MAX / sizeof(Lumel)) throw std::bad_alloc();
  data_ = static_cast<Lumel*>(common::AllocateLargeBlock(count * sizeof(Lumel)));
  count_ = count;
}

LumelBlock::~LumelBlock() {
  common::FreeLargeBlock(data_, count_ * sizeof(Lumel));
}

LumelGrid::LumelGrid(std::shared_ptr<LumelBlock> block, Lumel* first, std::size_t count)
    : block_(std::move(block)), data_(first), size_(count) {}

LumelGrid::LumelGrid(const LumelGrid& other) {
  resize(other.size_);
  std::copy(other.begin(), other.end(), data_);
}

LumelGrid& LumelGrid::operator=(const LumelGrid& other) {
  // The copy is finished in a temporary before the move, so a failed allocation leaves this grid
  // unchanged.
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
  // Growing from 3 to 5 keeps 3 and defaults 2; shrinking from 5 to 3 keeps 3.
  const std::size_t kept = std::min(count, size_);
  for (std::size_t i = 0; i < count; ++i) {
    new (data + i) Lumel(i < kept ? data_[i] : Lumel{});
  }
  // Only now may the old block go, since the loop read from it.
  block_ = std::move(block);
  data_ = data;
  size_ = count;
}

}  // namespace baker
