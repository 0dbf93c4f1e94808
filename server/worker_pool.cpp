#include "server/worker_pool.h"

#include <algorithm>
#include <utility>

namespace server {

WorkerPool::WorkerPool(size_t threads, std::chrono::microseconds spin) : spin_(spin) {
  threads_.reserve(std::max<size_t>(1, threads));
  for (size_t i = 0; i < std::max<size_t>(1, threads); ++i) {
    threads_.emplace_back([this] { Work(); });
  }
}

WorkerPool::~WorkerPool() {
  Stop();
  Join();
}

void WorkerPool::Post(std::function<void()> job) {
  bool spinner = false;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    jobs_.push_back(std::move(job));
    spinner = spinning_;
    if (spinner) signal_.store(true, std::memory_order_release);
  }
  // A spinning worker takes the job, and wakes another for any job left behind it.
  if (!spinner) wake_.notify_one();
}

void WorkerPool::Stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    signal_.store(true, std::memory_order_release);
    dropped.swap(jobs_);
  }
  wake_.notify_all();
  // `dropped` is destroyed here, outside the lock: a job may own what posts another.
}

void WorkerPool::Join() {
  for (std::thread& t : threads_) {
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
  }
}

bool WorkerPool::Spin() const {
  const auto until = std::chrono::steady_clock::now() + spin_;
  for (int i = 1;; ++i) {
    if (signal_.load(std::memory_order_acquire)) return true;
    CpuRelax();
    // The clock is read now and then: a pause is far shorter than reading it.
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return false;
  }
}

void WorkerPool::Work() {
  std::unique_lock lock(mutex_);
  bool ran = false;
  for (;;) {
    if (stopped_) return;
    if (!jobs_.empty()) {
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      // Posts seen by a spinner woke nobody: what is left goes to a sleeping worker.
      if (!jobs_.empty()) wake_.notify_one();
      lock.unlock();
      job();
      job = nullptr;  // what the job held goes before the lock is taken again
      lock.lock();
      ran = true;
      continue;
    }
    if (ran && !spinning_ && spin_.count() > 0) {
      spinning_ = true;
      signal_.store(false, std::memory_order_relaxed);
      lock.unlock();
      Spin();
      lock.lock();
      spinning_ = false;
      // Whatever came meanwhile is in jobs_, seen under the lock.
      ran = false;
      continue;
    }
    ran = false;
    wake_.wait(lock);
  }
}

}  // namespace server
