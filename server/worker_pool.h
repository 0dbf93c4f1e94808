// WorkerPool: threads that run posted jobs in the order they came. A worker that
// finishes a job and finds no other spins for a short while before it sleeps, and a job
// posted while one spins is taken without waking a thread: a client on one connection
// sends its next call within that while, and waking a sleeping thread costs the call
// more than the spin costs a core. One worker spins at a time, and only after a job.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace server {

// One step of a spin: lets the core's other hardware thread run meanwhile.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

class WorkerPool {
 public:
  // Starts `threads` workers (at least one); `spin` is how long an idle worker spins.
  WorkerPool(size_t threads, std::chrono::microseconds spin);
  // Stops and joins.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `job` for the first free worker. After Stop the job is dropped unrun.
  void Post(std::function<void()> job);

  // Jobs not yet begun are dropped unrun (destroyed here); workers end after the job
  // they run. Safe from any thread, more than once.
  void Stop();

  // Waits for every worker to end (after Stop). More than once is harmless.
  void Join();

 private:
  void Work();
  // Spins until a job is queued or the pool stops (true) or `spin_` passes (false).
  bool Spin() const;

  const std::chrono::microseconds spin_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;  // under mutex_
  bool stopped_ = false;                    // under mutex_
  bool spinning_ = false;                   // under mutex_: a worker spins
  std::atomic<bool> signal_{false};         // a job was queued, or the pool stopped
  std::vector<std::thread> threads_;
};

}  // namespace server
