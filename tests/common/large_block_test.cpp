#include "common/large_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>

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

TEST(LargeBlock, ImpossibleSizesThrow) {
  EXPECT_THROW(AllocateLargeBlock(SIZE_MAX), std::bad_alloc);
  LargePageAllocator<double> allocator;
  EXPECT_THROW((void)allocator.allocate(SIZE_MAX / 4), std::bad_alloc);
}

}  // namespace
