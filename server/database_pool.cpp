#include "server/database_pool.h"

#include "server/messages.h"
#include "server/service_errors.h"

namespace server {

std::string ServerDatabaseUrl(const std::string& url) {
  if (!url.starts_with("postgresql://") && !url.starts_with("postgres://")) return url;
  // A server that stopped answering is noticed by the keep-alive probes; one that
  // cannot be reached within the connect time-out fails the call instead of hanging.
  static const char* const kDefaults[][2] = {
      {"connect_timeout", "5"},     {"keepalives", "1"},       {"keepalives_idle", "10"},
      {"keepalives_interval", "5"}, {"keepalives_count", "3"},
  };
  const size_t q = url.find('?');
  const std::string query = q == std::string::npos ? std::string() : url.substr(q + 1);
  auto has = [&query](const std::string& key) {
    size_t at = 0;
    while (at <= query.size()) {
      const size_t amp = query.find('&', at);
      const std::string item = query.substr(at, amp == std::string::npos ? amp : amp - at);
      if (item.starts_with(key + "=")) return true;
      if (amp == std::string::npos) break;
      at = amp + 1;
    }
    return false;
  };
  std::string out = url;
  char sep = q == std::string::npos ? '?' : '&';
  for (const auto& kv : kDefaults) {
    if (has(kv[0])) continue;
    out += sep;
    out += kv[0];
    out += '=';
    out += kv[1];
    sep = '&';
  }
  return out;
}

DatabasePool::DatabasePool(std::string url, int size, PoolOptions options)
    : url_(std::move(url)), size_(std::max(1, size)), options_(options), watch_(url_) {
  db_options_.busy_timeout = options_.busy_timeout;
  for (int i = 0; i < size_; ++i) free_.push_back(OpenOne());
  dialect_ = free_.front()->Dialect();
  safe_url_ = free_.front()->SafeUrl();
  watch_.Arm();
}

std::unique_ptr<platform::Database> DatabasePool::OpenOne() {
  auto db = platform::Database::Open(url_, db_options_);
  if (db->Dialect() == platform::SqlDialect::PostgreSQL) {
    // Session settings, so they hold for every statement of this connection.
    db->Execute("SET statement_timeout = " + std::to_string(options_.statement_timeout.count()));
    db->Execute("SET lock_timeout = " + std::to_string(options_.busy_timeout.count()));
    db->Execute("SET client_min_messages = warning");
  }
  return db;
}

DatabasePool::Lease::~Lease() {
  if (!db_) return;  // moved from
  db_->Rollback();
  pool_->Release(std::move(db_));
}

DatabasePool::Lease DatabasePool::Acquire(
    std::optional<std::chrono::steady_clock::time_point> deadline) {
  const auto until =
      deadline ? *deadline : std::chrono::steady_clock::now() + options_.busy_timeout;
  std::unique_ptr<platform::Database> db;
  {
    std::unique_lock lock(mutex_);
    if (!available_.wait_until(lock, until, [this] { return !free_.empty(); })) {
      throw ServiceUnavailable(messages::kBusy, "no database connection came free in time");
    }
    db = std::move(free_.back());
    free_.pop_back();
  }
  if (!db->Healthy()) {
    try {
      db = OpenOne();
    } catch (const std::exception& e) {
      // Keep the slot: the broken connection goes back and is retried next time.
      Release(std::move(db));
      throw ServiceUnavailable(messages::kDatabaseLost,
                               std::string("cannot reconnect: ") + e.what());
    }
  }
  return Lease(*this, std::move(db));
}

std::optional<DatabasePool::Lease> DatabasePool::TryAcquire() {
  std::unique_ptr<platform::Database> db;
  {
    std::lock_guard lock(mutex_);
    if (free_.empty()) return std::nullopt;
    db = std::move(free_.back());
    free_.pop_back();
  }
  if (!db->Healthy()) {
    Release(std::move(db));
    return std::nullopt;
  }
  return Lease(*this, std::move(db));
}

bool DatabasePool::Reachable() {
  std::lock_guard lock(mutex_);
  if (free_.empty()) return true;
  for (const auto& db : free_) {
    if (db->Healthy()) return true;
  }
  return false;
}

void DatabasePool::Release(std::unique_ptr<platform::Database> db) {
  {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(db));
  }
  available_.notify_one();
}

}  // namespace server
