#include "server/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace server {
namespace {

using namespace std::chrono_literals;

// Counts finished jobs and lets a test wait, bounded, for a number of them.
class Done {
 public:
  void Add() {
    std::lock_guard lock(mutex_);
    ++count_;
    cv_.notify_all();
  }
  bool WaitFor(int n) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, 30s, [&] { return count_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int count_ = 0;
};

// Posts from several threads in bursts, each burst waited for, so that workers go idle,
// spin and sleep between them: every job runs, none is left in the queue unwoken.
TEST(WorkerPool, EveryJobRunsFromManyPostersAcrossIdleSpells) {
  for (const auto spin : {0us, 50us, 2000us}) {
    SCOPED_TRACE(spin.count());
    WorkerPool pool(3, spin);
    constexpr int kPosters = 4, kBursts = 200, kBurst = 5;
    std::atomic<int> ran{0};
    std::vector<std::thread> posters;
    std::atomic<bool> stranded{false};
    for (int p = 0; p < kPosters; ++p) {
      posters.emplace_back([&] {
        Done done;
        for (int b = 0; b < kBursts; ++b) {
          for (int j = 0; j < kBurst; ++j) {
            pool.Post([&] {
              ran.fetch_add(1);
              done.Add();
            });
          }
          if (!done.WaitFor((b + 1) * kBurst)) {
            stranded = true;
            return;
          }
        }
      });
    }
    for (std::thread& t : posters) t.join();
    EXPECT_FALSE(stranded);
    EXPECT_EQ(ran.load(), kPosters * kBursts * kBurst);
  }
}

// A job posted right behind one that waits for it runs on another worker, also when a
// spinning worker took the first without waking anyone.
TEST(WorkerPool, AJobBehindABusyWorkerGoesToAnother) {
  WorkerPool pool(2, 1s);
  std::promise<void> warmed;
  pool.Post([&] { warmed.set_value(); });
  warmed.get_future().wait();  // its worker now spins for the next job
  std::promise<void> second_ran;
  std::promise<bool> first_saw;
  pool.Post([&, second = second_ran.get_future().share()] {
    first_saw.set_value(second.wait_for(10s) == std::future_status::ready);
  });
  pool.Post([&] { second_ran.set_value(); });
  EXPECT_TRUE(first_saw.get_future().get());
}

// Stop drops the jobs not begun (their captures released at once), lets the running one
// finish, and refuses later posts.
TEST(WorkerPool, StopDropsJobsNotBegun) {
  WorkerPool pool(1, 0us);
  std::promise<void> started, release;
  pool.Post([&, go = release.get_future().share()] {
    started.set_value();
    go.wait();
  });
  started.get_future().wait();
  std::atomic<int> ran{0};
  auto held = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = held;
  pool.Post([&, held = std::move(held)] { ran.fetch_add(1); });
  pool.Stop();
  EXPECT_TRUE(watch.expired());
  pool.Post([&] { ran.fetch_add(1); });
  release.set_value();
  pool.Join();
  EXPECT_EQ(ran.load(), 0);
}

}  // namespace
}  // namespace server
