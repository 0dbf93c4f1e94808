#include "platform/sql/database.h"

#include <libpq-fe.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <sqlite3.h>
#include <strings.h>

#include <iterator>
#include <optional>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/core/utf8.h"
#include "platform/sql/database_url.h"
#include "platform/sql/pg_statements.h"
#include "platform/sql/sqlite_mutexes.h"
#include "platform/sql/sqlite_statements.h"

namespace platform {
namespace {

thread_local bool no_lock_wait = false;

// SQLite's own busy handler (as set by its busy time-out), but giving up at once on a
// thread inside a NoLockWait: sleeps 1, 2, 5 ... 100 ms between tries until the
// time-out is spent.
int BusyHandler(void* timeout_ms, int count) {
  if (no_lock_wait) return 0;
  static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  static constexpr int kTotals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
  constexpr int kN = static_cast<int>(std::size(kDelays));
  const int timeout = *static_cast<const int*>(timeout_ms);
  int delay = 0, prior = 0;
  if (count < kN) {
    delay = kDelays[count];
    prior = kTotals[count];
  } else {
    delay = kDelays[kN - 1];
    prior = kTotals[kN - 1] + delay * (count - (kN - 1));
  }
  if (prior + delay > timeout) {
    delay = timeout - prior;
    if (delay <= 0) return 0;
  }
  sqlite_api::sqlite3_sleep(delay);
  return 1;
}

class SociDatabase final : public Database {
 public:
  SociDatabase(const DatabaseTarget& target, const DatabaseOptions& options)
      : Database(target.dialect, target.safe_url) {
    try {
      if (target.dialect == SqlDialect::SQLite) {
        // SOCI reads key=value pairs when the text holds '='; a bare path is taken whole.
        if (target.sqlite_path.find('=') != std::string::npos) {
          throw EDatabaseError("SQLite file name must not contain '=': " + target.sqlite_path);
        }
        session_.open(*soci::factory_sqlite3(), target.sqlite_path);
        busy_timeout_ms_ = static_cast<int>(options.busy_timeout.count());
        sqlite3_busy_handler(
            static_cast<soci::sqlite3_session_backend*>(session_.get_backend())->conn_,
            &BusyHandler, &busy_timeout_ms_);
        std::string mode;
        session_ << "PRAGMA journal_mode = WAL", soci::into(mode);
        session_ << (options.full_sync ? "PRAGMA synchronous = FULL"
                                       : "PRAGMA synchronous = NORMAL");
        session_ << "PRAGMA foreign_keys = ON";
        if (options.read_only) session_ << "PRAGMA query_only = ON";
        // SOCI declares SQLite's interface in a namespace of its own: the same handle.
        sqlite_ = std::make_unique<SqliteStatements>(reinterpret_cast<::sqlite3*>(
            static_cast<soci::sqlite3_session_backend*>(session_.get_backend())->conn_));
      } else {
        session_.open(*soci::factory_postgresql(), target.conninfo);
        // The SQLSTATE in every error text, so that a log tells what failed whatever the
        // server's language.
        PQsetErrorVerbosity(PgConnection(), PQERRORS_VERBOSE);
        pg_ = std::make_unique<PgStatements>(PgConnection());
        pg_->SetAnswerBound(options.answer_limit, options.cancel_wait);
        conninfo_ = target.conninfo;
        options_ = options;
        // Dates and doubles in the texts the reader reads, whatever the server's or the
        // role's defaults: ISO dates, each double in its shortest exact text.
        pg_->Run(std::string("SET datestyle = 'ISO, YMD'; SET extra_float_digits = 1") +
                     (options.read_only ? "; SET default_transaction_read_only = on" : ""),
                 {}, nullptr, nullptr, nullptr);
      }
    } catch (const soci::soci_error& e) {
      throw EDatabaseError("Cannot open database " + target.safe_url + ": " + Clean(e.what()));
    }
  }

  ~SociDatabase() override {
    if (in_tx_) Rollback();
  }

  int64_t Execute(std::string_view sql, const SqlParams& params) override {
    return RunWithQueued(sql, params, nullptr, nullptr);
  }

  std::vector<SqlColumn> Query(std::string_view sql, const SqlParams& params,
                               const std::function<void(const SqlRow&)>& on_row,
                               const SqlColumnTypes& types) override {
    std::vector<SqlColumn> columns;
    RunWithQueued(sql, params, &on_row, &types, &columns);
    return columns;
  }

  void Queue(std::string sql, SqlParams params, std::function<void(const SqlRow&)> on_row,
             std::function<void()> on_end) override {
    RunQueued();
    queued_.emplace(
        Queued{std::move(sql), std::move(params), std::move(on_row), std::move(on_end)});
  }

  void RunQueued() override {
    if (!queued_) return;
    const Queued q = TakeQueued();
    Run(q.sql, q.params, &q.on_row, nullptr);
    q.on_end();
  }

  void DropQueued() noexcept override { queued_.reset(); }
  bool HasQueued() const override { return queued_.has_value(); }

  void Begin(SqlLock lock) override {
    if (in_tx_) throw EDatabaseError("A transaction is already open");
    const char* sql =
        Dialect() == SqlDialect::SQLite && lock == SqlLock::Immediate ? "BEGIN IMMEDIATE" : "BEGIN";
    Run(sql, {}, nullptr, nullptr);
    in_tx_ = true;
  }

  void Commit() override {
    if (!in_tx_) throw EDatabaseError("No transaction is open");
    std::string xid;  // PostgreSQL: the transaction's id once it wrote anything
    try {
      if (pg_) {
        const std::function<void(const SqlRow&)> on_row = [&](const SqlRow& r) {
          if (!r[0].IsNull()) xid = std::to_string(r[0].AsInt64());
        };
        Run("SELECT txid_current_if_assigned() AS X", {}, &on_row, nullptr);
      }
      Run("COMMIT", {}, nullptr, nullptr);
    } catch (const EDatabaseError&) {
      // A transaction that wrote nothing has nothing to lose; one that wrote and lost its
      // connection during the COMMIT may be stored all the same.
      if (!xid.empty() && broken_) {
        in_tx_ = false;
        if (Committed(xid)) return;
      }
      Rollback();
      throw;
    } catch (...) {
      Rollback();
      throw;
    }
    in_tx_ = false;
  }

  void Rollback() noexcept override {
    if (!in_tx_) return;
    in_tx_ = false;
    try {
      Run("ROLLBACK", {}, nullptr, nullptr);
    } catch (...) {
      // A failed rollback means the connection is gone; the server drops the
      // transaction itself, and Healthy() reports the loss.
      CheckConnection();
    }
  }

  bool InTransaction() const override { return in_tx_; }
  bool Healthy() const override { return !broken_; }

 private:
  static std::string Clean(std::string msg) { return PgStatements::CleanMessage(std::move(msg)); }

  PGconn* PgConnection() {
    return static_cast<soci::postgresql_session_backend*>(session_.get_backend())->conn_;
  }

  // Whether the transaction `xid` was committed, asked on fresh connections until the
  // server can say (one that has not yet seen the loss still has it in progress).
  // Throws EDatabaseOutcomeUnknown when it cannot tell within the outcome wait.
  bool Committed(const std::string& xid) {
    const auto until = std::chrono::steady_clock::now() + options_.outcome_wait;
    std::string why = "no answer";
    for (;;) {
      std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(conninfo_.c_str()), &PQfinish);
      if (PQstatus(conn.get()) == CONNECTION_OK) {
        PgStatements ask(conn.get());
        ask.SetAnswerBound(
            options_.answer_limit.count() > 0 ? options_.answer_limit : std::chrono::seconds(5),
            options_.cancel_wait);
        std::string status;
        bool answered = false;
        const std::function<void(const SqlRow&)> on_row = [&](const SqlRow& r) {
          answered = true;
          if (!r[0].IsNull()) status = r[0].AsString();
        };
        try {
          ask.Run("SELECT txid_status(CAST(:X AS BIGINT)) AS S", {{"X", xid}}, &on_row, nullptr,
                  nullptr);
          if (status == "committed") return true;
          if (status == "aborted") return false;
          why = answered && status.empty() ? "too old to tell" : "still in progress";
          if (status.empty()) break;
        } catch (const EDatabaseError& e) {
          why = e.what();
        }
      } else {
        why = Clean(PQerrorMessage(conn.get()));
      }
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw EDatabaseOutcomeUnknown(
        "The connection to the database was lost during COMMIT of "
        "transaction " +
        xid + ", whose outcome could not be asked: " + why);
  }

  void CheckConnection() noexcept {
    if (pg_ && (pg_->Dropped() || PQstatus(PgConnection()) != CONNECTION_OK)) broken_ = true;
  }

  // Runs a statement of the caller's (with a queued query first), Run one of this
  // class's own, such as a transaction's BEGIN, which leaves a queued query queued.
  int64_t RunWithQueued(std::string_view sql, const SqlParams& params,
                        const std::function<void(const SqlRow&)>* on_row,
                        const SqlColumnTypes* types,
                        std::vector<SqlColumn>* columns_out = nullptr) {
    if (!queued_) return Run(sql, params, on_row, types, columns_out);
    if (sqlite_ || broken_) {
      RunQueued();
      return Run(sql, params, on_row, types, columns_out);
    }
    const Queued q = TakeQueued();
    try {
      return pg_->RunAfter(q.sql, q.params, q.on_row, q.on_end, sql, params, on_row, types,
                           columns_out);
    } catch (...) {
      CheckConnection();
      throw;
    }
  }

  int64_t Run(std::string_view sql, const SqlParams& params,
              const std::function<void(const SqlRow&)>* on_row, const SqlColumnTypes* types,
              std::vector<SqlColumn>* columns_out = nullptr) {
    if (sqlite_) return sqlite_->Run(sql, params, on_row, types, columns_out);
    if (broken_) throw EDatabaseError("The connection to the database was lost");
    try {
      return pg_->Run(sql, params, on_row, types, columns_out);
    } catch (...) {
      CheckConnection();
      throw;
    }
  }

  struct Queued {
    std::string sql;
    SqlParams params;
    std::function<void(const SqlRow&)> on_row;
    std::function<void()> on_end;
  };
  // The queued query, no longer queued: whatever becomes of it, it runs once.
  Queued TakeQueued() {
    Queued q = std::move(*queued_);
    queued_.reset();
    return q;
  }

  std::optional<Queued> queued_;
  int busy_timeout_ms_ = 0;  // read by BusyHandler, so it outlives the session
  soci::session session_;
  // SQLite: the statements, on the connection SOCI opened (so destroyed before it).
  std::unique_ptr<SqliteStatements> sqlite_;
  // PostgreSQL: the statements, on the connection SOCI opened.
  std::unique_ptr<PgStatements> pg_;
  bool in_tx_ = false;
  bool broken_ = false;
  std::string conninfo_;  // PostgreSQL: to ask what became of a lost COMMIT
  DatabaseOptions options_;
};

}  // namespace

NoLockWait::NoLockWait() { no_lock_wait = true; }
NoLockWait::~NoLockWait() { no_lock_wait = false; }

std::unique_ptr<Database> Database::Open(const std::string& url, const DatabaseOptions& options) {
  // SQLite's memory statistics take one process-wide lock on every allocation, on which
  // readers on many threads then queue; nothing reads those statistics. Only possible
  // before SQLite's first use, which is the first Open.
  [[maybe_unused]] static const int no_memory_statistics =
      sqlite_api::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  // A Database is used by one thread at a time, so the lock SQLite takes on every call
  // of a connection (each column read among them) guards nothing.
  [[maybe_unused]] static const int no_connection_locks =
      sqlite_api::sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
  [[maybe_unused]] static const int spinning_locks = UseSpinningSqliteMutexes();
  return std::make_unique<SociDatabase>(ParseDatabaseUrl(url), options);
}

DataPacket Database::QueryPacket(std::string_view sql, const SqlParams& params,
                                 const PacketOptions& options) {
  DataPacket packet;
  std::vector<int> longest;
  std::vector<SqlColumn> columns = Query(
      sql, params,
      [&](const SqlRow& r) {
        if (packet.fields.empty()) {
          for (const SqlColumn& c : r.Columns()) packet.fields.push_back({c.name, c.type, 0});
          longest.assign(packet.fields.size(), 0);
        }
        Row row(r.size());
        for (size_t i = 0; i < r.size(); ++i) {
          row[i] = r[i];
          if (row[i].type() == Variant::Type::String) {
            const int chars = static_cast<int>(Utf8Length(row[i].AsString()));
            longest[i] = std::max(longest[i], chars);
          }
        }
        packet.rows.push_back(std::move(row));
      },
      options.types);
  if (packet.fields.empty()) {
    for (const SqlColumn& c : columns) packet.fields.push_back({c.name, c.type, 0});
    longest.assign(packet.fields.size(), 0);
  }
  for (size_t i = 0; i < packet.fields.size(); ++i) {
    FieldDef& f = packet.fields[i];
    if (f.type != FieldType::String) continue;
    f.size = 20;
    for (const auto& [name, size] : options.sizes) {
      if (strcasecmp(name.c_str(), f.name.c_str()) == 0) f.size = size;
    }
    f.size = std::max(f.size, longest[i]);
  }
  return packet;
}

}  // namespace platform
