#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <thread>

namespace baker {

// The most threads a bake may run on (solvane --threads).
constexpr int kMaxThreads = 256;

// Runs body(begin, end) over [0, count) in chunks of at most chunk items, on
// ParallelThreads() threads: the calling thread and workers of a pool kept for the
// whole program, each taking the next free chunk until none is left. Returns when
// every chunk is done. The caller waits only for chunks that a worker has taken and
// is running, never for a worker that has not started one: a worker that sleeps or
// lost its core leaves its share to the others. body must only write what belongs to
// its own items. An exception thrown by body stops the handing out of chunks and is
// thrown again on the calling thread.
//
// One ParallelFor at a time has the pool; a call made while it is busy (from another
// thread, or from inside a body) runs all its chunks on the calling thread.
template <class Body>
void ParallelFor(std::size_t count, std::size_t chunk, const Body& body);

// Sets how many threads (the caller included, 1 to kMaxThreads) each later
// ParallelFor runs on; 0 sets it back to the default, one thread per processor the
// process may run on (its affinity mask, at the first call), at most kMaxThreads.
// The one setting of the pool, for the whole program: a bake's bytes never depend
// on it.
void SetParallelThreads(int threads);
int ParallelThreads();

// Runs job on a thread of its own, beside the ParallelFor calls that follow: while it
// runs they take one thread fewer, so that the work never has more threads than
// ParallelThreads(). With one thread, or when no thread can be started, job runs at
// once on the calling thread. Wait, or the destructor, waits until job is done; Wait
// throws again what job threw. job must only write what belongs to it.
class AsideJob {
 public:
  explicit AsideJob(std::function<void()> job);
  AsideJob(const AsideJob&) = delete;
  AsideJob& operator=(const AsideJob&) = delete;
  ~AsideJob();
  void Wait();

 private:
  void Run() noexcept;

  std::function<void()> job_;
  std::exception_ptr failure_;
  std::thread thread_;
};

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
