#include "baker/lighting/parallel_for.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/host_cores.h"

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

// The threads that run the chunks of a ParallelFor of 64 chunks, each long enough
// that idle workers come to take some.
std::set<std::thread::id> ThreadsThatTakePart() {
  std::mutex lock;
  std::set<std::thread::id> seen;
  ParallelFor(64, 1, [&](std::size_t, std::size_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> hold(lock);
    seen.insert(std::this_thread::get_id());
  });
  return seen;
}

// The threads that take part are the caller and at most ParallelThreads() - 1
// workers, whatever the pool has started before.
TEST(ParallelFor, RunsOnAsManyThreadsAsSet) {
  for (int threads : {4, 1, 2}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    SetParallelThreads(threads);
    EXPECT_EQ(ParallelThreads(), threads);
    const std::set<std::thread::id> seen = ThreadsThatTakePart();
    EXPECT_LE(seen.size(), static_cast<std::size_t>(threads));
    if (threads == 1) {
      EXPECT_EQ(seen.count(std::this_thread::get_id()), 1u);
    }
  }
  SetParallelThreads(kMaxThreads + 1);
  EXPECT_EQ(ParallelThreads(), kMaxThreads);
  SetParallelThreads(0);
  EXPECT_EQ(ParallelThreads(), std::min(common::UsableProcessorCount(), kMaxThreads));
}

// A job aside runs on a thread of its own, where there are threads to spare, while
// ParallelFor calls leave it its core; what it throws comes back from Wait. With one
// thread it has run by the time it is made.
TEST(AsideJob, RunsBesideTheWorkOnOneThreadOfTheSetAndHandsBackItsException) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    SetParallelThreads(threads);
    std::atomic<bool> release{false};
    std::thread::id jobThread;
    AsideJob job([&] {
      jobThread = std::this_thread::get_id();
      // Waits for the ParallelFor below, unless it runs at once.
      while (threads > 1 && !release.load()) std::this_thread::yield();
    });
    const std::set<std::thread::id> seen = ThreadsThatTakePart();
    release = true;
    job.Wait();
    EXPECT_EQ(jobThread == std::this_thread::get_id(), threads == 1);
    EXPECT_LE(seen.size(), static_cast<std::size_t>(threads > 1 ? threads - 1 : 1));
    EXPECT_EQ(seen.count(jobThread), threads == 1 ? 1u : 0u);

    AsideJob failing([] { throw std::runtime_error("aside"); });
    EXPECT_THROW(failing.Wait(), std::runtime_error);
    EXPECT_NO_THROW(failing.Wait());  // once
  }
  SetParallelThreads(0);
}

#if defined(__linux__)
// The default follows the processors the process may run on, not the machine's.
TEST(UsableProcessorCount, FollowsTheAffinityMask) {
  cpu_set_t own;
  CPU_ZERO(&own);
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  EXPECT_EQ(common::UsableProcessorCount(), CPU_COUNT(&own));
  std::vector<std::size_t> processors;
  for (std::size_t p = 0; p < CPU_SETSIZE; ++p) {
    if (CPU_ISSET(p, &own)) processors.push_back(p);
  }
  // The mask belongs to the thread that asks: a thread of its own narrows it.
  for (std::size_t narrowed = 1; narrowed <= std::min<std::size_t>(2, processors.size());
       ++narrowed) {
    int counted = 0;
    std::thread([&] {
      cpu_set_t mask;
      CPU_ZERO(&mask);
      for (std::size_t i = 0; i < narrowed; ++i) CPU_SET(processors[i], &mask);
      if (sched_setaffinity(0, sizeof mask, &mask) == 0) counted = common::UsableProcessorCount();
    }).join();
    EXPECT_EQ(counted, static_cast<int>(narrowed));
  }
}
#endif

}  // namespace
