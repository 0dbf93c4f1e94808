// The pool's loans from many threads at once: a connection is never lent twice, a caller
// waiting for one is woken by the loan that ends, and every connection comes back.
#include "server/database_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "server/service_errors.h"
#include "tests/server/unit_db.h"

namespace server {
namespace {

using namespace std::chrono_literals;

// Counts, for each connection, the callers holding it now.
class LoanBook {
 public:
  void Lent(platform::Database* db) {
    std::lock_guard lock(mutex_);
    if (++holders_[db] > 1) twice_ = true;
  }
  void Back(platform::Database* db) {
    std::lock_guard lock(mutex_);
    --holders_[db];
  }
  bool LentTwice() {
    std::lock_guard lock(mutex_);
    return twice_;
  }
  size_t Connections() {
    std::lock_guard lock(mutex_);
    return holders_.size();
  }

 private:
  std::mutex mutex_;
  std::map<platform::Database*, int> holders_;
  bool twice_ = false;
};

TEST(DatabasePool, ManyThreadsNeverShareAConnection) {
  UnitDb db;
  constexpr int kConnections = 3;
  DatabasePool pool(db.url(), kConnections);
  LoanBook book;
  std::atomic<int> waited_out{0};
  std::vector<std::thread> threads;
  // More threads than connections, half of them waiting for one, half taking what is free.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        std::optional<DatabasePool::Lease> lease;
        if (t % 2 == 0) {
          try {
            lease.emplace(pool.Acquire(std::chrono::steady_clock::now() + 10s));
          } catch (const ServiceUnavailable&) {
            ++waited_out;
            continue;
          }
        } else {
          auto free = pool.TryAcquire();
          if (!free) continue;
          lease.emplace(std::move(*free));
        }
        platform::Database* held = &**lease;
        book.Lent(held);
        std::this_thread::yield();
        book.Back(held);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(book.LentTwice());
  EXPECT_EQ(waited_out, 0) << "a waiter missed a connection given back";
  EXPECT_EQ(book.Connections(), static_cast<size_t>(kConnections));
  // All of them back: each can be taken at once, and no more.
  std::vector<DatabasePool::Lease> all;
  for (int i = 0; i < kConnections; ++i) {
    auto lease = pool.TryAcquire();
    ASSERT_TRUE(lease.has_value()) << i;
    all.push_back(std::move(*lease));
  }
  EXPECT_FALSE(pool.TryAcquire().has_value());
}

TEST(DatabasePool, AWaiterIsWokenByTheLoanThatEnds) {
  UnitDb db;
  DatabasePool pool(db.url(), 1);
  // Each round hands the one connection to a caller already waiting or about to: a
  // wake-up lost between its last look and its sleep would leave it to its deadline.
  for (int round = 0; round < 200; ++round) {
    std::optional<DatabasePool::Lease> held = pool.Acquire();
    std::atomic<bool> got{false};
    std::thread waiter([&] {
      try {
        auto lease = pool.Acquire(std::chrono::steady_clock::now() + 10s);
        got = true;
      } catch (const ServiceUnavailable&) {
      }
    });
    held.reset();
    waiter.join();
    ASSERT_TRUE(got) << "round " << round;
  }
}

TEST(DatabasePool, AllLentWaitsToItsDeadlineAndStaysReachable) {
  UnitDb db;
  DatabasePool pool(db.url(), 2);
  auto first = pool.Acquire();
  auto second = pool.Acquire();
  EXPECT_FALSE(pool.TryAcquire().has_value());
  EXPECT_THROW(pool.Acquire(std::chrono::steady_clock::now() + 20ms), ServiceUnavailable);
  // Nothing idle to look at: reachable as far as the pool can tell.
  EXPECT_TRUE(pool.Reachable());
  { auto back = std::move(second); }
  // Looking at the idle one puts it back.
  EXPECT_TRUE(pool.Reachable());
  EXPECT_TRUE(pool.TryAcquire().has_value());
}

}  // namespace
}  // namespace server
