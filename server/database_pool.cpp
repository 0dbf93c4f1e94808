#include "server/database_pool.h"

namespace server {

DatabasePool::DatabasePool(std::string url, int size, platform::DatabaseOptions options)
    : url_(std::move(url)), options_(options) {
  for (int i = 0; i < std::max(1, size); ++i) {
    free_.push_back(platform::Database::Open(url_, options_));
  }
  dialect_ = free_.front()->Dialect();
  safe_url_ = free_.front()->SafeUrl();
}

DatabasePool::Lease::~Lease() {
  if (!db_) return;  // moved from
  db_->Rollback();
  pool_->Release(std::move(db_));
}

DatabasePool::Lease DatabasePool::Acquire() {
  std::unique_ptr<platform::Database> db;
  {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return !free_.empty(); });
    db = std::move(free_.back());
    free_.pop_back();
  }
  if (!db->Healthy()) {
    try {
      db = platform::Database::Open(url_, options_);
    } catch (...) {
      // Keep the slot: the broken connection goes back and is retried next time.
      Release(std::move(db));
      throw;
    }
  }
  return Lease(*this, std::move(db));
}

void DatabasePool::Release(std::unique_ptr<platform::Database> db) {
  {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(db));
  }
  available_.notify_one();
}

}  // namespace server
