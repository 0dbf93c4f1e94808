// DatabasePool: a fixed number of connections to one database, lent to one caller at
// a time. A caller that finds all lent waits, at most the busy time-out; a connection
// that lost its server is replaced by a new one on its next loan.
//
// Every wait of a connection is bounded: on PostgreSQL each connection is opened with a
// connect time-out and TCP keep-alive (unless the URL sets them) and runs with
// statement_timeout and lock_timeout; on SQLite the busy handler gives up after the
// busy time-out.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sql/database.h"
#include "server/database_file.h"

namespace server {

struct PoolOptions {
  // The longest wait for another writer's lock (SQLite busy time-out, PostgreSQL
  // lock_timeout) and for a free connection.
  std::chrono::milliseconds busy_timeout{10'000};
  // PostgreSQL statement_timeout. The service waits for an answer this long and a
  // second more, then cancels the statement and, if the cancel gets no answer within
  // two seconds more, drops the connection (a backend that hangs).
  std::chrono::milliseconds statement_timeout{30'000};
  // PostgreSQL: the longest a transaction of this instance keeps its locks once the
  // instance stops talking (frozen, or its machine gone): the server ends a session
  // idle in a transaction this long (idle_in_transaction_session_timeout), and its TCP
  // keep-alive probes and user time-out give up on a peer gone within it.
  std::chrono::milliseconds lock_release{30'000};
};

// The URL a server connects with: a PostgreSQL URL gains a connect time-out, TCP
// keep-alive settings and a TCP user time-out of `lock_release` where it does not set
// them itself; other URLs are returned as they are.
std::string ServerDatabaseUrl(const std::string& url,
                              std::chrono::milliseconds lock_release = std::chrono::seconds(30));

// The session settings of a server's PostgreSQL connection: statement and lock
// time-outs, and the server's side of `lock_release` (idle in transaction, TCP
// keep-alive and user time-out), as one text of SET statements.
std::string SessionSettings(const PoolOptions& options);

class DatabasePool {
 public:
  // Opens `size` (at least 1) connections now, so a bad URL fails at start. Throws
  // EDatabaseError.
  DatabasePool(std::string url, int size, PoolOptions options = {});
  ~DatabasePool();
  DatabasePool(const DatabasePool&) = delete;
  DatabasePool& operator=(const DatabasePool&) = delete;

  platform::SqlDialect Dialect() const { return dialect_; }
  const std::string& SafeUrl() const { return safe_url_; }
  const PoolOptions& Options() const { return options_; }
  int Size() const { return size_; }

  // Empty while the database can take writes as far as the server can tell; else why
  // not (an SQLite file removed or replaced under the server).
  std::optional<std::string> StoreProblem() { return watch_.Problem(); }

  // A lent connection; it goes back to the pool when the Lease is destroyed. An open
  // transaction is rolled back first.
  class Lease {
   public:
    Lease(DatabasePool& pool, std::unique_ptr<platform::Database> db, bool writer = false)
        : pool_(&pool), db_(std::move(db)), writer_(writer) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    platform::Database& operator*() const { return *db_; }
    platform::Database* operator->() const { return db_.get(); }

   private:
    DatabasePool* pool_;
    std::unique_ptr<platform::Database> db_;
    bool writer_;
  };

  // Waits for a free connection until `deadline` (default: the busy time-out from now).
  // Throws ServiceUnavailable when none came free in time or a lost one cannot be
  // reopened.
  Lease Acquire(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

  // False when every idle connection was found lost (the database went away; the next
  // call reopens one); true otherwise, also while all are lent. Never waits.
  bool Reachable();

  // A free, healthy connection now, or nothing (all lent, or the free one needs
  // reopening, which waits for the network). Never waits for another caller.
  std::optional<Lease> TryAcquire();

  // SQLite: the connection kept for writes, one writer at a time, besides the pool's.
  // Its page cache stays valid from one write to the next; a pooled connection finds
  // its cache out of date after another connection's commit and reads its pages again.
  // Waits for the writer before it until `deadline`, like Acquire; the other back ends
  // have none, and lend a pooled connection.
  Lease AcquireWriter(std::chrono::steady_clock::time_point deadline);
  // The same without waiting: nothing while it is lent.
  std::optional<Lease> TryAcquireWriter();

 private:
  std::unique_ptr<platform::Database> OpenOne();
  void Release(std::unique_ptr<platform::Database> db, bool writer);
  // A free connection taken from its slot, or null when all are lent. Never waits.
  platform::Database* TakeFree();
  // Puts a connection into a free slot and wakes a caller waiting for one.
  void PutFree(platform::Database* db);

  std::string url_;
  int size_;
  PoolOptions options_;
  platform::DatabaseOptions db_options_;
  platform::SqlDialect dialect_;
  std::string safe_url_;
  DatabaseFileWatch watch_;
  // The pooled connections while not lent, one a slot (null: lent). Taken and put back
  // without a lock, each thread starting from a slot of its own, so the loops that read
  // on many threads at once do not all queue on one lock twice a call.
  std::unique_ptr<std::atomic<platform::Database*>[]> slots_;
  std::atomic<int> waiters_{0};  // callers of Acquire asleep on available_
  std::mutex mutex_;
  std::condition_variable available_;
  std::condition_variable writer_returned_;
  std::unique_ptr<platform::Database> writer_;  // SQLite, while not lent
};

}  // namespace server
