#include "server/database_pool.h"

#include <algorithm>

#include "server/messages.h"
#include "server/service_errors.h"

namespace server {

std::string ServerDatabaseUrl(const std::string& url, std::chrono::milliseconds lock_release) {
  if (!url.starts_with("postgresql://") && !url.starts_with("postgres://")) return url;
  // A server that stopped answering is noticed by the keep-alive probes; one that
  // cannot be reached within the connect time-out fails the call instead of hanging;
  // data sent and never acknowledged gives up after the user time-out.
  const std::string user_timeout = std::to_string(lock_release.count());
  const std::string kDefaults[][2] = {
      {"connect_timeout", "5"},     {"keepalives", "1"},       {"keepalives_idle", "10"},
      {"keepalives_interval", "5"}, {"keepalives_count", "3"}, {"tcp_user_timeout", user_timeout},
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
  // The server enforces the statement time-out itself; only a server that cannot (a
  // backend stopped, a machine gone) is waited for no longer than this.
  // A lost COMMIT is asked after for as long as a writer waits for a lock.
  db_options_.outcome_wait = std::max(options_.busy_timeout, std::chrono::milliseconds(1000));
  if (options_.statement_timeout.count() > 0) {
    db_options_.answer_limit = options_.statement_timeout + std::chrono::seconds(1);
  }
  std::vector<std::unique_ptr<platform::Database>> opened;
  for (int i = 0; i < size_; ++i) opened.push_back(OpenOne());
  dialect_ = opened.front()->Dialect();
  safe_url_ = opened.front()->SafeUrl();
  if (dialect_ == platform::SqlDialect::SQLite) writer_ = OpenOne();
  slots_ = std::make_unique<std::atomic<platform::Database*>[]>(static_cast<size_t>(size_));
  for (int i = 0; i < size_; ++i)
    slots_[static_cast<size_t>(i)] = opened[static_cast<size_t>(i)].release();
  watch_.Arm();
}

DatabasePool::~DatabasePool() {
  for (int i = 0; i < size_; ++i) delete slots_[static_cast<size_t>(i)].exchange(nullptr);
}

namespace {

// The slot a thread looks at first: threads numbered in the order they first take a
// connection, so each loop tends to find the one it gave back.
size_t FirstSlot(int size) {
  static std::atomic<unsigned> threads{0};
  thread_local const unsigned mine = threads.fetch_add(1, std::memory_order_relaxed);
  return mine % static_cast<unsigned>(size);
}

}  // namespace

platform::Database* DatabasePool::TakeFree() {
  const size_t n = static_cast<size_t>(size_), first = FirstSlot(size_);
  for (size_t i = 0; i < n; ++i) {
    std::atomic<platform::Database*>& slot = slots_[(first + i) % n];
    if (slot.load(std::memory_order_relaxed) == nullptr) continue;
    if (platform::Database* db = slot.exchange(nullptr)) return db;
  }
  return nullptr;
}

void DatabasePool::PutFree(platform::Database* db) {
  // A slot is free: this connection left one when it was taken.
  const size_t n = static_cast<size_t>(size_), first = FirstSlot(size_);
  for (size_t i = 0;; i = (i + 1) % n) {
    platform::Database* empty = nullptr;
    if (slots_[(first + i) % n].compare_exchange_strong(empty, db)) break;
  }
  // Seen after the slot was filled: a waiter counted itself before it looked at the slots
  // one last time under the lock, so it either found this one or is woken now.
  if (waiters_.load() > 0) {
    std::lock_guard lock(mutex_);
    available_.notify_one();
  }
}

std::string SessionSettings(const PoolOptions& o) {
  // The server's keep-alive in whole seconds: first probe after a third of the bound,
  // two more a ninth apart, so a silent peer is given up within five ninths of it.
  const long long release_s = std::max<long long>(3, o.lock_release.count() / 1000);
  return "SET statement_timeout = " + std::to_string(o.statement_timeout.count()) +
         "; SET lock_timeout = " + std::to_string(o.busy_timeout.count()) +
         "; SET idle_in_transaction_session_timeout = " + std::to_string(o.lock_release.count()) +
         "; SET tcp_keepalives_idle = " + std::to_string(release_s / 3) +
         "; SET tcp_keepalives_interval = " + std::to_string(std::max(1LL, release_s / 9)) +
         "; SET tcp_keepalives_count = 2; SET tcp_user_timeout = " +
         std::to_string(o.lock_release.count()) + "; SET client_min_messages = warning";
}

std::unique_ptr<platform::Database> DatabasePool::OpenOne() {
  auto db = platform::Database::Open(url_, db_options_);
  // Session settings, so they hold for every statement of this connection.
  if (db->Dialect() == platform::SqlDialect::PostgreSQL) db->Execute(SessionSettings(options_));
  return db;
}

DatabasePool::Lease::~Lease() {
  if (!db_) return;  // moved from
  db_->Rollback();
  pool_->Release(std::move(db_), writer_);
}

DatabasePool::Lease DatabasePool::Acquire(
    std::optional<std::chrono::steady_clock::time_point> deadline) {
  const auto until =
      deadline ? *deadline : std::chrono::steady_clock::now() + options_.busy_timeout;
  std::unique_ptr<platform::Database> db(TakeFree());
  if (!db) {
    std::unique_lock lock(mutex_);
    ++waiters_;
    const bool came = available_.wait_until(lock, until, [this, &db] {
      db.reset(TakeFree());
      return db != nullptr;
    });
    --waiters_;
    if (!came)
      throw ServiceUnavailable(messages::kBusy, "no database connection came free in time");
  }
  if (!db->Healthy()) {
    try {
      db = OpenOne();
    } catch (const std::exception& e) {
      // Keep the slot: the broken connection goes back and is retried next time.
      Release(std::move(db), false);
      throw ServiceUnavailable(messages::kDatabaseLost,
                               std::string("cannot reconnect: ") + e.what());
    }
  }
  return Lease(*this, std::move(db));
}

std::optional<DatabasePool::Lease> DatabasePool::TryAcquire() {
  std::unique_ptr<platform::Database> db(TakeFree());
  if (!db) return std::nullopt;
  if (!db->Healthy()) {
    Release(std::move(db), false);
    return std::nullopt;
  }
  return Lease(*this, std::move(db));
}

DatabasePool::Lease DatabasePool::AcquireWriter(std::chrono::steady_clock::time_point deadline) {
  if (dialect_ != platform::SqlDialect::SQLite) return Acquire(deadline);
  std::unique_lock lock(mutex_);
  if (!writer_returned_.wait_until(lock, deadline, [this] { return writer_ != nullptr; })) {
    throw ServiceUnavailable(messages::kBusy, "the writers' connection did not come free in time");
  }
  return Lease(*this, std::move(writer_), true);
}

std::optional<DatabasePool::Lease> DatabasePool::TryAcquireWriter() {
  if (dialect_ != platform::SqlDialect::SQLite) return TryAcquire();
  std::lock_guard lock(mutex_);
  if (!writer_) return std::nullopt;
  return Lease(*this, std::move(writer_), true);
}

bool DatabasePool::Reachable() {
  // The idle connections are taken out one by one to be looked at, and put back.
  std::vector<platform::Database*> seen;
  bool healthy = false;
  while (platform::Database* db = TakeFree()) {
    seen.push_back(db);
    if ((healthy = db->Healthy())) break;
  }
  for (platform::Database* db : seen) PutFree(db);
  return healthy || seen.empty();
}

void DatabasePool::Release(std::unique_ptr<platform::Database> db, bool writer) {
  if (!writer) return PutFree(db.release());
  {
    std::lock_guard lock(mutex_);
    writer_ = std::move(db);
  }
  writer_returned_.notify_one();
}

}  // namespace server
