// Database: one connection to an SQLite 3 or PostgreSQL database, opened from a URL.
//   sqlite:path/to/file.db                 (relative to the working folder)
//   postgresql://user[:password]@host[:port]/dbname[?key=value&...]
// SQL is written with :NAME parameters and sent as written, apart from the parameter
// markers; every value travels as a bound parameter of a prepared statement. One
// statement a call: a text of several is refused (PostgreSQL runs one without
// parameters as it stands).
//
// SQLite is opened in WAL mode with a busy time-out and foreign keys enforced. Date
// values are bound as ISO text ("YYYY-MM-DD", with " hh:mm:ss" when the time is not
// midnight), which is how SQLite stores DATE columns and what PostgreSQL reads for a
// date or timestamp parameter.
//
// A Database is used by one thread at a time. Errors of the back end are raised as
// EDatabaseError with the back end's message (never the password); a transaction the
// database ended to break a deadlock or a serialization conflict as EDatabaseConflict.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/packet.h"
#include "platform/sql/sql_params.h"
#include "platform/sql/sql_row.h"

namespace platform {

enum class SqlDialect { SQLite, PostgreSQL };

struct DatabaseOptions {
  // How long SQLite waits for a lock held by another connection before failing.
  std::chrono::milliseconds busy_timeout{10'000};
  // SQLite durability: true keeps every committed transaction across a power loss
  // (synchronous=FULL); false only across a crash of the process (NORMAL).
  bool full_sync = true;
  // PostgreSQL: the longest wait for the server's answer to one statement (0: no bound),
  // then for the answer to a cancel request; a server silent past both has its
  // connection dropped, and the statement fails as a lost connection (Healthy() false).
  std::chrono::milliseconds answer_limit{0};
  std::chrono::milliseconds cancel_wait{2'000};
  // PostgreSQL: how long a COMMIT whose connection was lost keeps asking a fresh
  // connection whether its transaction was committed (see Database::Commit).
  std::chrono::milliseconds outcome_wait{10'000};
  // Every statement may only read: SQLite refuses writes on the connection
  // (query_only), PostgreSQL starts every transaction read-only
  // (default_transaction_read_only). For lookups; the grants are the real bound.
  bool read_only = false;
};

// How a transaction takes its locks. Immediate takes SQLite's write lock at BEGIN, so
// two writers never both read and then fail to upgrade; on PostgreSQL both are the
// same (row locks are taken by the statements).
enum class SqlLock { Deferred, Immediate };

// Options of QueryPacket.
struct PacketOptions {
  // Wanted types of columns the back end cannot type (see SqlColumnType).
  SqlColumnTypes types;
  // Size of a string column: the size given here by name, else 20 (the default size
  // of a string field); never less than the longest value in characters.
  std::vector<std::pair<std::string, int>> sizes;
};

class Database {
 public:
  // Opens the database named by `url`. Throws EDatabaseError for a malformed URL, an
  // unknown scheme or a failed connection; the message shows the URL without password.
  static std::unique_ptr<Database> Open(const std::string& url,
                                        const DatabaseOptions& options = {});

  virtual ~Database() = default;

  SqlDialect Dialect() const { return dialect_; }
  // The URL with any password replaced by "***": safe for logs.
  const std::string& SafeUrl() const { return safe_url_; }

  // Runs one statement that returns no rows; returns the number of rows it changed.
  // Throws EDatabaseError when a parameter of the SQL has no value in `params`.
  virtual int64_t Execute(std::string_view sql, const SqlParams& params = {}) = 0;

  // Runs a query and calls `on_row` once per row, in order; returns the result's
  // columns (also for an empty result). An exception thrown by `on_row` stops the query
  // and propagates.
  virtual std::vector<SqlColumn> Query(std::string_view sql, const SqlParams& params,
                                       const std::function<void(const SqlRow&)>& on_row,
                                       const SqlColumnTypes& types = {}) = 0;

  // Queues the query `sql` to go with this connection's next Execute or Query, in the
  // same round trip on PostgreSQL (one after the other on SQLite): `on_row` gets its
  // rows and `on_end` runs after them, both before the next statement's rows are read.
  // An exception of either propagates from the next statement and drops its answer;
  // that statement has run nonetheless, so queue only before statements that may run
  // whatever the query says (reads). A failure of the query is the next statement's
  // failure. One query at a time: queueing another runs the first alone. RunQueued runs
  // a queued query alone; DropQueued forgets it unrun.
  virtual void Queue(std::string sql, SqlParams params, std::function<void(const SqlRow&)> on_row,
                     std::function<void()> on_end) = 0;
  virtual void RunQueued() = 0;
  virtual void DropQueued() noexcept = 0;
  virtual bool HasQueued() const = 0;

  // Runs a query and returns its rows as a data packet: field types from the result
  // (Float for floating point, Integer for integers, DateTime for dates and
  // timestamps, String otherwise), sizes as PacketOptions says.
  DataPacket QueryPacket(std::string_view sql, const SqlParams& params = {},
                         const PacketOptions& options = {});

  // Transactions. Begin when one is open throws EDatabaseError; Commit and Rollback
  // end the open one (Rollback without one does nothing).
  // On PostgreSQL a COMMIT whose connection is lost before its answer comes asks a fresh
  // connection what became of the transaction (txid_status of its id, taken before the
  // COMMIT) for up to outcome_wait: committed, Commit returns as if the answer had come;
  // rolled back, it throws the lost connection's EDatabaseError; not known in time,
  // EDatabaseOutcomeUnknown. Either way Healthy() is false after.
  virtual void Begin(SqlLock lock = SqlLock::Deferred) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;
  virtual bool InTransaction() const = 0;

  // False once the connection to the server is known to be lost; a pool drops it.
  virtual bool Healthy() const = 0;

 protected:
  Database(SqlDialect dialect, std::string safe_url)
      : dialect_(dialect), safe_url_(std::move(safe_url)) {}

 private:
  SqlDialect dialect_;
  std::string safe_url_;
};

// Begins a transaction and rolls it back on destruction unless Commit() ran: an
// exception leaves nothing half-written.
// While one lives on a thread, SQLite statements run on that thread fail at once with
// "database is locked" where they would wait for another connection's lock (the busy
// time-out). For callers that must never wait: they try, and on failure hand the work
// to a thread that may. No effect on PostgreSQL.
class NoLockWait {
 public:
  NoLockWait();
  ~NoLockWait();
  NoLockWait(const NoLockWait&) = delete;
  NoLockWait& operator=(const NoLockWait&) = delete;
};

class SqlTransaction {
 public:
  explicit SqlTransaction(Database& db, SqlLock lock = SqlLock::Deferred) : db_(db) {
    db_.Begin(lock);
  }
  SqlTransaction(const SqlTransaction&) = delete;
  SqlTransaction& operator=(const SqlTransaction&) = delete;
  ~SqlTransaction() {
    if (!done_) db_.Rollback();
  }
  void Commit() {
    db_.Commit();
    done_ = true;
  }

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace platform
