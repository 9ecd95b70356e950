// The pool of worker threads behind ParallelFor. A bake hands out work many times per
// light; starting threads for each of those would cost more than some of the work.
//
// The job on offer lies in the pool, under a generation number, and its chunks are
// handed out by one counter tagged with that number: a worker takes a chunk by
// moving the counter on, so a worker that comes late, after every chunk was taken,
// takes nothing and nobody waits for it. The caller takes chunks too and then waits
// only until the chunks that were taken are done. Between jobs the threads wait
// actively for a few dozen microseconds (waking a sleeping thread takes about as long
// as a small light's job), then sleep; they never wait in a loop of yields, which on
// a machine that other programs share spends the cores that the threads with work
// need.
//
// An AsideJob is one long serial job on a thread of its own; while it runs, each job
// of the pool is offered to one thread fewer, so the two together keep to the threads
// the bake was given.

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
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "common/host_cores.h"

namespace baker {

namespace {

std::atomic<int> requestedThreads{0};
// Threads of AsideJobs that are running: the pool leaves their cores to them.
std::atomic<int> asideThreads{0};

int DefaultThreads() {
  static const int threads = std::clamp(common::UsableProcessorCount(), 1, kMaxThreads);
  return threads;
}

}  // namespace

void SetParallelThreads(int threads) {
  requestedThreads.store(threads <= 0 ? 0 : std::min(threads, kMaxThreads),
                         std::memory_order_relaxed);
}

int ParallelThreads() {
  const int requested = requestedThreads.load(std::memory_order_relaxed);
  return requested > 0 ? requested : DefaultThreads();
}

AsideJob::AsideJob(std::function<void()> job) : job_(std::move(job)) {
  if (ParallelThreads() > 1) {
    asideThreads.fetch_add(1, std::memory_order_relaxed);
    try {
      thread_ = std::thread([this] {
        Run();
        asideThreads.fetch_sub(1, std::memory_order_relaxed);
      });
      return;
    } catch (const std::system_error&) {
      asideThreads.fetch_sub(1, std::memory_order_relaxed);
    }
  }
  Run();
}

AsideJob::~AsideJob() {
  if (thread_.joinable()) thread_.join();
}

void AsideJob::Run() noexcept {
  try {
    job_();
  } catch (...) {
    failure_ = std::current_exception();
  }
}

void AsideJob::Wait() {
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

namespace parallel_for_detail {

namespace {

// How long a thread waits actively for the next job, or for the chunks that others
// have taken, before it sleeps.
constexpr std::chrono::microseconds kActiveWait{50};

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
    if (std::chrono::steady_clock::now() - start >= kActiveWait) return ready();
  }
}

// The chunks of [0, count) in runs of chunk items.
struct Split {
  std::size_t count = 0;
  std::size_t chunk = 1;
  std::size_t chunks = 0;
};

Split SplitOf(std::size_t count, std::size_t chunk) {
  // The counter holds a chunk number in 32 bits.
  constexpr std::size_t kMaxChunks = 0xFFFFFFFFu;
  Split split{count, std::max<std::size_t>(chunk, 1), 0};
  if ((count - 1) / split.chunk + 1 > kMaxChunks) split.chunk = (count - 1) / kMaxChunks + 1;
  split.chunks = (count - 1) / split.chunk + 1;
  return split;
}

void RunAlone(const Split& split, RunChunk run, const void* body) {
  for (std::size_t c = 0; c < split.chunks; ++c) {
    const std::size_t begin = c * split.chunk;
    run(body, begin, std::min(split.count, begin + split.chunk));
  }
}

class WorkerPool {
 public:
  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Run(const Split& split, RunChunk run, const void* body, int threads) {
    if (threads <= 1 || split.chunks == 1 || busy_.exchange(true, std::memory_order_acquire)) {
      RunAlone(split, run, body);
      return;
    }
    struct Release {
      std::atomic<bool>& busy;
      ~Release() { busy.store(false, std::memory_order_release); }
    } release{busy_};
    StartWorkers(threads - 1);
    if (workers_ == 0) {
      RunAlone(split, run, body);
      return;
    }
    // Offer the job: an odd generation while its description changes (a worker that
    // reads it meanwhile finds the generation changed and takes nothing), the next
    // even one when it is complete.
    const std::uint32_t generation = generation_.load(std::memory_order_relaxed) + 2;
    generation_.store(generation - 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    run_.store(run, std::memory_order_relaxed);
    body_.store(body, std::memory_order_relaxed);
    count_.store(split.count, std::memory_order_relaxed);
    chunk_.store(split.chunk, std::memory_order_relaxed);
    chunks_.store(split.chunks, std::memory_order_relaxed);
    threads_.store(threads, std::memory_order_relaxed);
    finished_.store(0, std::memory_order_relaxed);
    failure_ = nullptr;
    next_.store(static_cast<std::uint64_t>(generation) << 32, std::memory_order_relaxed);
    generation_.store(generation, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
      std::lock_guard<std::mutex> hold(state_);
      wake_.notify_all();
    }

    TakeChunks(generation, split, run, body);
    const auto done = [&] { return finished_.load(std::memory_order_acquire) == split.chunks; };
    if (!WaitActively(done)) {
      std::unique_lock<std::mutex> hold(state_);
      done_.wait(hold, done);
    }
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // Starts workers until there are wanted (or the system gives no more threads).
  // Called only by the caller that has the pool.
  void StartWorkers(int wanted) {
    while (workers_ < wanted) {
      const int index = workers_ + 1;
      const std::uint32_t seen = generation_.load(std::memory_order_relaxed);
      try {
        std::thread([this, index, seen] { Serve(index, seen); }).detach();
      } catch (const std::system_error&) {
        return;  // fewer workers, same work
      }
      ++workers_;
    }
  }

  [[noreturn]] void Serve(int index, std::uint32_t seen) {
    const auto offered = [&] {
      const std::uint32_t generation = generation_.load(std::memory_order_acquire);
      return generation != seen && generation % 2 == 0;
    };
    for (;;) {
      if (!WaitActively(offered)) {
        std::unique_lock<std::mutex> hold(state_);
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        wake_.wait(hold, offered);
        sleepers_.fetch_sub(1, std::memory_order_relaxed);
      }
      const std::uint32_t generation = generation_.load(std::memory_order_acquire);
      seen = generation;
      if (generation % 2 != 0) continue;
      const RunChunk run = run_.load(std::memory_order_relaxed);
      const void* body = body_.load(std::memory_order_relaxed);
      const Split split{count_.load(std::memory_order_relaxed),
                        chunk_.load(std::memory_order_relaxed),
                        chunks_.load(std::memory_order_relaxed)};
      const int threads = threads_.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      // A description read while the next job was offered is not this job's.
      if (generation_.load(std::memory_order_relaxed) != generation) continue;
      if (index < threads) TakeChunks(generation, split, run, body);
    }
  }

  // Takes the next chunk of the job of generation; false when that job has none left.
  bool Take(std::uint32_t generation, std::size_t chunks, std::size_t& chunk) {
    std::uint64_t next = next_.load(std::memory_order_relaxed);
    for (;;) {
      if (next >> 32 != generation || (next & 0xFFFFFFFFu) >= chunks) return false;
      if (next_.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel,
                                      std::memory_order_relaxed)) {
        chunk = static_cast<std::size_t>(next & 0xFFFFFFFFu);
        return true;
      }
    }
  }

  void TakeChunks(std::uint32_t generation, const Split& split, RunChunk run, const void* body) {
    std::size_t c = 0;
    while (Take(generation, split.chunks, c)) {
      const std::size_t begin = c * split.chunk;
      try {
        run(body, begin, std::min(split.count, begin + split.chunk));
      } catch (...) {
        {
          std::lock_guard<std::mutex> hold(state_);
          if (!failure_) failure_ = std::current_exception();
        }
        Finish(split.chunks, StopHandingOut(generation, split.chunks));
      }
      Finish(split.chunks, 1);
    }
  }

  // Takes every chunk still free; returns how many that was.
  std::size_t StopHandingOut(std::uint32_t generation, std::size_t chunks) {
    std::uint64_t next = next_.load(std::memory_order_relaxed);
    for (;;) {
      const std::size_t taken = static_cast<std::size_t>(next & 0xFFFFFFFFu);
      if (next >> 32 != generation || taken >= chunks) return 0;
      const std::uint64_t closed = (static_cast<std::uint64_t>(generation) << 32) | chunks;
      if (next_.compare_exchange_weak(next, closed, std::memory_order_acq_rel,
                                      std::memory_order_relaxed)) {
        return chunks - taken;
      }
    }
  }

  // Counts done chunks of a job of chunks chunks; the last one wakes the caller.
  void Finish(std::size_t chunks, std::size_t done) {
    if (done == 0) return;
    if (finished_.fetch_add(done, std::memory_order_acq_rel) + done == chunks) {
      // Under the lock, the wake-up cannot come between the caller's look at the
      // count and its sleep.
      std::lock_guard<std::mutex> hold(state_);
      done_.notify_all();
    }
  }

  std::atomic<bool> busy_{false};  // true while a caller's job has the pool
  int workers_ = 0;                // started; changed by the caller that has the pool

  // The job on offer: odd while its description changes.
  std::atomic<std::uint32_t> generation_{0};
  std::atomic<RunChunk> run_{nullptr};
  std::atomic<const void*> body_{nullptr};
  std::atomic<std::size_t> count_{0};
  std::atomic<std::size_t> chunk_{1};
  std::atomic<std::size_t> chunks_{0};
  std::atomic<int> threads_{1};  // workers 1 to threads - 1 take part
  // The generation in the high 32 bits, the next chunk to hand out in the low ones.
  std::atomic<std::uint64_t> next_{0};
  std::atomic<std::size_t> finished_{0};  // chunks done, or dropped after a failure

  std::mutex state_;  // for sleeping and waking, and failure_
  std::condition_variable wake_;
  std::condition_variable done_;
  std::atomic<int> sleepers_{0};
  std::exception_ptr failure_;
};

}  // namespace

void Run(std::size_t count, std::size_t chunk, RunChunk run, const void* body) {
  if (count == 0) return;
  // Never destroyed: the workers wait for work until the program ends, and a child
  // made by fork, which has none of them, still finds the pool whole and takes every
  // chunk itself.
  static WorkerPool& pool = *new WorkerPool;
  const int aside = asideThreads.load(std::memory_order_relaxed);
  pool.Run(SplitOf(count, chunk), run, body, std::max(1, ParallelThreads() - aside));
}

}  // namespace parallel_for_detail

}  // namespace baker
