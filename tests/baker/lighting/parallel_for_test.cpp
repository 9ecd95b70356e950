#include "baker/lighting/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace baker;

namespace {

// Every item once, whatever the split, and nothing for no items.
TEST(ParallelFor, CoversEveryItemOnce) {
  struct Case {
    std::size_t count;
    std::size_t chunk;
  };
  const Case cases[] = {{0, 4}, {1, 4}, {7, 0}, {100, 1}, {100, 7}, {1000, 1000}, {1001, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " items in chunks of " << c.chunk);
    std::vector<std::atomic<int>> seen(c.count);
    ParallelFor(c.count, c.chunk, [&](std::size_t begin, std::size_t end) {
      ASSERT_LT(begin, end);
      for (std::size_t i = begin; i < end; ++i) seen[i].fetch_add(1);
    });
    for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(seen[i].load(), 1) << i;
  }
}

// A failing body reaches the caller, and the pool still works afterwards.
TEST(ParallelFor, HandsBackTheExceptionAndStaysUsable) {
  for (int round = 0; round < 3; ++round) {
    EXPECT_THROW(ParallelFor(64, 1,
                             [](std::size_t begin, std::size_t) {
                               if (begin == 13) throw std::runtime_error("item 13");
                             }),
                 std::runtime_error);
    std::atomic<std::size_t> sum{0};
    ParallelFor(64, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) sum += i;
    });
    EXPECT_EQ(sum.load(), 64u * 63u / 2u);
  }
}

// Calls from several threads at once, and calls from inside a body, run to the end:
// the one that does not get the pool does its own work.
TEST(ParallelFor, ConcurrentAndNestedCallsFinish) {
  std::atomic<std::size_t> total{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      for (int round = 0; round < 20; ++round) {
        ParallelFor(8, 1, [&](std::size_t, std::size_t) {
          ParallelFor(10, 3, [&](std::size_t begin, std::size_t end) { total += end - begin; });
        });
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(total.load(), 4u * 20u * 8u * 10u);
}

}  // namespace
