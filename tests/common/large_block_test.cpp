#include "common/large_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>
#include <thread>
#include <vector>

using namespace common;

namespace {

// Blocks on both sides of the large-block minimum hold what is written to them, and
// a vector of them keeps its elements when it grows across the minimum.
TEST(LargeBlock, BlocksOfEverySizeHoldTheirBytes) {
  const std::size_t sizes[] = {1,
                               4096,
                               kLargeBlockMinimum - 1,
                               kLargeBlockMinimum,
                               kLargeBlockMinimum + 1,
                               3 * kLargeBlockMinimum + 12345};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    auto* block = static_cast<unsigned char*>(AllocateLargeBlock(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    std::memset(block, 0xA5, size);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[size - 1], 0xA5);
    FreeLargeBlock(block, size);
  }

  LargeVector<std::uint32_t> values;
  const std::uint32_t count = 3 * kLargeBlockMinimum / sizeof(std::uint32_t);
  for (std::uint32_t i = 0; i < count; ++i) values.push_back(i);
  EXPECT_EQ(std::accumulate(values.begin(), values.end(), std::uint64_t{0}),
            std::uint64_t{count} * (count - 1) / 2);
}

// Middle-sized blocks share large pages: many at once, from two threads, freed in an
// order unlike the one they came in, must never overlap, and the memory of freed
// ones serves new blocks.
TEST(LargeBlock, SharedBlocksNeverOverlap) {
  const auto fill = [](unsigned char* block, std::size_t size, unsigned char value) {
    std::memset(block, value, size);
  };
  const auto holds = [](const unsigned char* block, std::size_t size, unsigned char value) {
    for (std::size_t i = 0; i < size; i += 509) {
      if (block[i] != value) return false;
    }
    return block[size - 1] == value;
  };
  const auto work = [&](unsigned seed, bool& ok) {
    struct Held {
      unsigned char* block;
      std::size_t size;
      unsigned char value;
    };
    std::vector<Held> held;
    for (unsigned round = 0; round < 200; ++round) {
      const std::size_t size =
          kSharedBlockMinimum + (round * 7919u + seed * 104729u) % (kLargeBlockMinimum / 3);
      const auto value = static_cast<unsigned char>(round * 31 + seed);
      auto* block = static_cast<unsigned char*>(AllocateLargeBlock(size));
      fill(block, size, value);
      held.push_back({block, size, value});
      // Free every third block at once and others later, out of order.
      if (round % 3 == 0 || held.size() > 12) {
        const std::size_t at = (round * 5u) % held.size();
        ok = ok && holds(held[at].block, held[at].size, held[at].value);
        FreeLargeBlock(held[at].block, held[at].size);
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
    for (const Held& h : held) {
      ok = ok && holds(h.block, h.size, h.value);
      FreeLargeBlock(h.block, h.size);
    }
  };
  bool first = true;
  bool second = true;
  std::thread other(work, 2u, std::ref(second));
  work(1u, first);
  other.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

TEST(LargeBlock, ImpossibleSizesThrow) {
  EXPECT_THROW(AllocateLargeBlock(SIZE_MAX), std::bad_alloc);
  LargePageAllocator<double> allocator;
  EXPECT_THROW((void)allocator.allocate(SIZE_MAX / 4), std::bad_alloc);
}

}  // namespace
