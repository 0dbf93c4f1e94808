// DatabasePool: a fixed number of connections to one database, lent to one caller at
// a time. A caller that finds all lent waits; a connection that lost its server is
// replaced by a new one on its next loan.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sql/database.h"

namespace server {

class DatabasePool {
 public:
  // Opens `size` (at least 1) connections now, so a bad URL fails at start. Throws
  // EDatabaseError.
  DatabasePool(std::string url, int size, platform::DatabaseOptions options = {});

  platform::SqlDialect Dialect() const { return dialect_; }
  const std::string& SafeUrl() const { return safe_url_; }

  // A lent connection; it goes back to the pool when the Lease is destroyed. An open
  // transaction is rolled back first.
  class Lease {
   public:
    Lease(DatabasePool& pool, std::unique_ptr<platform::Database> db)
        : pool_(&pool), db_(std::move(db)) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    platform::Database& operator*() const { return *db_; }
    platform::Database* operator->() const { return db_.get(); }

   private:
    DatabasePool* pool_;
    std::unique_ptr<platform::Database> db_;
  };

  // Waits for a free connection. Throws EDatabaseError when a lost one cannot be
  // reopened.
  Lease Acquire();

 private:
  void Release(std::unique_ptr<platform::Database> db);

  std::string url_;
  platform::DatabaseOptions options_;
  platform::SqlDialect dialect_;
  std::string safe_url_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<platform::Database>> free_;
};

}  // namespace server
