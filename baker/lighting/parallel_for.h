#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Runs body(begin, end) over [0, count) in chunks of at most chunk items, on every
// core of the machine: the calling thread and hardware_concurrency() - 1 more take
// the next free chunk until none is left. Returns when every chunk is done. body
// must only write what belongs to its own items. An exception thrown by body stops
// the handing out of chunks and is thrown again on the calling thread.
template <class Body>
void ParallelFor(std::size_t count, std::size_t chunk, const Body& body) {
  if (count == 0) return;
  chunk = std::max<std::size_t>(chunk, 1);
  const std::size_t chunks = (count + chunk - 1) / chunk;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min(cores, chunks) - 1;

  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  auto work = [&] {
    try {
      for (;;) {
        std::size_t c = next.fetch_add(1, std::memory_order_relaxed);
        if (c >= chunks) return;
        std::size_t begin = c * chunk;
        body(begin, std::min(count, begin + chunk));
      }
    } catch (...) {
      next.store(chunks, std::memory_order_relaxed);
      std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // fewer threads, same work
      }
    }
    work();
  }  // the threads join here
  if (failure) std::rethrow_exception(failure);
}
