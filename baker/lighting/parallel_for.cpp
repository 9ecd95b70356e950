// The pool of worker threads behind ParallelFor. Bakes hand out work many times per
// light; starting threads for each of those would cost more than some of the work.
// Waking a sleeping thread takes tens of microseconds on some systems, as long as a
// small light's whole job: between jobs, the workers and the caller wait a little
// while actively before they sleep.

#include "baker/lighting/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace baker {

namespace parallel_for_detail {

namespace {

struct Job {
  RunChunk run = nullptr;
  const void* body = nullptr;
  std::size_t count = 0;
  std::size_t chunk = 0;
  std::size_t chunks = 0;
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
};

// Takes chunks of job until none is left.
void Work(Job& job) {
  try {
    for (;;) {
      std::size_t c = job.next.fetch_add(1, std::memory_order_relaxed);
      if (c >= job.chunks) return;
      std::size_t begin = c * job.chunk;
      job.run(job.body, begin, std::min(job.count, begin + job.chunk));
    }
  } catch (...) {
    job.next.store(job.chunks, std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(job.failureLock);
    if (!job.failure) job.failure = std::current_exception();
  }
}

// How long a thread waits actively for the next job, or for the others to finish
// theirs, before it sleeps: a bake hands out its next job within microseconds. After
// the first few microseconds it gives its core to any other thread that is ready, in
// case the two share one.
constexpr std::chrono::microseconds kActiveWait{500};
constexpr std::chrono::microseconds kSpinning{20};

void Pause() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// Waits actively until ready() or kActiveWait has passed; returns ready().
template <class Ready>
bool WaitActively(const Ready& ready) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
      Pause();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited >= kActiveWait) return ready();
    if (waited >= kSpinning) std::this_thread::yield();
  }
}

class WorkerPool {
 public:
  WorkerPool() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned t = 1; t < cores; ++t) {
      try {
        std::thread([this] { Serve(); }).detach();
        ++workers_;
      } catch (const std::system_error&) {
        break;  // fewer workers, same work
      }
    }
  }

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Run(Job& job) {
    std::unique_lock<std::mutex> own(busy_, std::try_to_lock);
    if (!own.owns_lock() || workers_ == 0 || job.chunks == 1) {
      Work(job);
      return;
    }
    {
      std::lock_guard<std::mutex> hold(state_);
      job_ = &job;
      generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    Work(job);
    // Closed to latecomers; the workers inside may still be running their last chunk.
    std::unique_lock<std::mutex> hold(state_);
    job_ = nullptr;
    hold.unlock();
    if (WaitActively([this] { return active_.load(std::memory_order_acquire) == 0; })) return;
    hold.lock();
    done_.wait(hold, [this] { return active_.load(std::memory_order_acquire) == 0; });
  }

 private:
  [[noreturn]] void Serve() {
    std::uint64_t seen = 0;
    for (;;) {
      WaitActively([&] { return generation_.load(std::memory_order_acquire) != seen; });
      Job* job = nullptr;
      {
        std::unique_lock<std::mutex> hold(state_);
        wake_.wait(hold, [&] {
          return job_ != nullptr && generation_.load(std::memory_order_relaxed) != seen;
        });
        seen = generation_.load(std::memory_order_relaxed);
        job = job_;
        active_.fetch_add(1, std::memory_order_relaxed);
      }
      Work(*job);
      // The caller may be waiting actively, or asleep: under the lock, the wake-up
      // cannot come between its look at active_ and its sleep.
      if (active_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard<std::mutex> hold(state_);
        done_.notify_all();
      }
    }
  }

  std::mutex busy_;  // held by the caller whose job the pool runs
  std::mutex state_;
  std::condition_variable wake_;
  std::condition_variable done_;
  Job* job_ = nullptr;                        // the job open to workers, if any
  std::atomic<std::uint64_t> generation_{0};  // changed under state_
  std::atomic<int> active_{0};                // workers inside job_ (or the job just closed)
  int workers_ = 0;
};

}  // namespace

void Run(std::size_t count, std::size_t chunk, RunChunk run, const void* body) {
  if (count == 0) return;
  // Never destroyed: the workers wait for work until the program ends, and a child
  // made by fork, which has none of them, still finds the pool whole and runs its
  // jobs alone.
  static WorkerPool& pool = *new WorkerPool;
  Job job;
  job.run = run;
  job.body = body;
  job.count = count;
  job.chunk = std::max<std::size_t>(chunk, 1);
  job.chunks = (count + job.chunk - 1) / job.chunk;
  pool.Run(job);
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace parallel_for_detail

}  // namespace baker
