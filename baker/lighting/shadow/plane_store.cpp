// The blocks of a PlaneStore: made when an entry first falls into them, and kept for
// the lights after, so that the store grows to what the largest light needs.

#include "baker/lighting/shadow/plane_store.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/large_block.h"

namespace baker {

// A block's memory lies with the other middle-sized blocks of the bake, given back to
// the system when the lights are done.
ShadowPlanes* PlaneStore::MakeBlock() {
  ShadowPlanes* block = common::LargePageAllocator<ShadowPlanes>().allocate(kBlock);
  std::uninitialized_default_construct_n(block, kBlock);
  return block;
}

PlaneStore::PlaneStore(const PlaneStore& other) {
  *this = other;
}

PlaneStore& PlaneStore::operator=(const PlaneStore& other) {
  if (this == &other) return *this;
  Free();
  const std::uint32_t count = other.count_.load();
  count_.store(count);
  if (other.blockCount_ == 0) return *this;
  blocks_ = std::make_unique<std::atomic<ShadowPlanes*>[]>(other.blockCount_);
  blockCount_ = other.blockCount_;
  for (std::size_t b = 0; b < blockCount_; ++b) {
    const ShadowPlanes* from = other.blocks_[b].load();
    ShadowPlanes* copy = nullptr;
    if (from != nullptr) {
      copy = MakeBlock();
      std::copy(from, from + kBlock, copy);
    }
    blocks_[b].store(copy);
  }
  return *this;
}

PlaneStore::PlaneStore(PlaneStore&& other) noexcept
    : blocks_(std::move(other.blocks_)),
      blockCount_(std::exchange(other.blockCount_, 0)),
      count_(other.count_.exchange(0)) {}

PlaneStore& PlaneStore::operator=(PlaneStore&& other) noexcept {
  if (this != &other) {
    Free();
    blocks_ = std::move(other.blocks_);
    blockCount_ = std::exchange(other.blockCount_, 0);
    count_.store(other.count_.exchange(0));
  }
  return *this;
}

PlaneStore::~PlaneStore() {
  Free();
}

void PlaneStore::Free() {
  for (std::size_t b = 0; b < blockCount_; ++b) {
    if (ShadowPlanes* block = blocks_[b].load())
      common::LargePageAllocator<ShadowPlanes>().deallocate(block, kBlock);
  }
  blocks_.reset();
  blockCount_ = 0;
}

void PlaneStore::Reset(std::size_t most) {
  count_.store(0, std::memory_order_relaxed);
  const std::size_t needed = (most + kBlock - 1) / kBlock;
  if (needed <= blockCount_) return;
  auto blocks = std::make_unique<std::atomic<ShadowPlanes*>[]>(needed);
  for (std::size_t b = 0; b < needed; ++b) {
    blocks[b].store(b < blockCount_ ? blocks_[b].load() : nullptr, std::memory_order_relaxed);
  }
  blocks_ = std::move(blocks);
  blockCount_ = needed;
}

std::uint32_t PlaneStore::Add() {
  const std::uint32_t entry = count_.fetch_add(1, std::memory_order_relaxed);
  std::atomic<ShadowPlanes*>& block = blocks_[entry / kBlock];
  if (block.load(std::memory_order_acquire) == nullptr) {
    // The first thread whose entry falls into the block makes it; another that made
    // one meanwhile gives its own back.
    ShadowPlanes* made = MakeBlock();
    ShadowPlanes* expected = nullptr;
    if (!block.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
      common::LargePageAllocator<ShadowPlanes>().deallocate(made, kBlock);
    }
  }
  return entry;
}

}  // namespace baker
