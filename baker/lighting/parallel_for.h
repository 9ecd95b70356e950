#pragma once

#include <cstddef>

namespace baker {

// Runs body(begin, end) over [0, count) in chunks of at most chunk items, on every
// core of the machine: the calling thread and the workers of a pool of
// hardware_concurrency() - 1 threads, kept for the whole program, take the next free
// chunk until none is left. Returns when every chunk is done. body must only write
// what belongs to its own items. An exception thrown by body stops the handing out
// of chunks and is thrown again on the calling thread.
//
// One ParallelFor at a time has the pool; a call made while it is busy (from another
// thread, or from inside a body) runs all its chunks on the calling thread.
template <class Body>
void ParallelFor(std::size_t count, std::size_t chunk, const Body& body);

namespace parallel_for_detail {

using RunChunk = void (*)(const void* body, std::size_t begin, std::size_t end);
void Run(std::size_t count, std::size_t chunk, RunChunk run, const void* body);

}  // namespace parallel_for_detail

template <class Body>
void ParallelFor(std::size_t count, std::size_t chunk, const Body& body) {
  parallel_for_detail::Run(
      count, chunk,
      [](const void* b, std::size_t begin, std::size_t end) {
        (*static_cast<const Body*>(b))(begin, end);
      },
      &body);
}

}  // namespace baker
