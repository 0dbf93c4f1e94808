// PlanningService: the remote methods of "KDM05800.rdmPlanejEquip" over the
// general database. Stateless between calls: every call borrows a connection from the
// pool, so several servers can share one PostgreSQL database.
//
// Planning dates: only the year and month of a date argument count; day and time are
// ignored. Each answer carries the columns protocol/result_columns.h gives its method.
// Failures: ServiceRefusal for a broken rule or a conflict, BadArguments for a packet
// of the wrong shape, ServiceUnavailable when the database cannot take the call now
// (busy past the busy time-out, connection lost, file removed), EDatabaseError for any
// other database failure.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/packet.h"
#include "protocol/result_columns.h"
#include "server/database_pool.h"
#include "server/directory.h"
#include "server/messages.h"
#include "server/permissions.h"
#include "server/plan_history.h"
#include "server/service_errors.h"
#include "server/sessions.h"
#include "server/sign_in_throttle.h"
#include "server/stored_values.h"

namespace server {

class PlanningService {
 public:
  // `today` gives the service's current date each time it is asked (a fixed date
  // under --today). The pool must outlive the service. A network loop runs a write
  // itself only while the last commit took at most `slow_commit`.
  using Clock = std::function<platform::TDateTime()>;
  PlanningService(DatabasePool& pool, Clock today,
                  std::chrono::microseconds slow_commit = std::chrono::milliseconds(2));

  // kDataAtualColumns: today's month ("01".."12"), year and date, one row.
  platform::DataPacket GetDataAtual();
  // kDiasUteisColumns: the working days of the month, ascending.
  platform::DataPacket GetDiasUteis(platform::TDateTime date);
  // kTempPlanOperColumns: the team's operators by name with their hours in the month
  // (working days × VRHORASDIA).
  platform::DataPacket GetTempPlanOper(const std::string& team, platform::TDateTime date);
  // kPlanEquipColumns: one row per process planned or worked by the team's operators in
  // the month, by tree code.
  platform::DataPacket GetPlanEquip(const std::string& team, platform::TDateTime date);
  // kPlanOperColumns: the operator's rows of the month by tree code, then the
  // placeholder row (protocol::kPlaceholderCode) with the free percentage when it is
  // above 0. An unknown operator has no rows and no placeholder.
  platform::DataPacket GetPlanOper(const std::string& op, platform::TDateTime date);
  // The columns of GetPlanOper: the operator's rows of the month whose process has the
  // tree code `tree_code` (no placeholder). Empty when there is none.
  platform::DataPacket GetVd_PlanOper(const std::string& op, platform::TDateTime date,
                                      const std::string& tree_code);
  // kPlanEquipOperColumns: the team's operators by name, each with its plan lines of
  // the month by tree code, one row a line; an operator without lines has one row whose
  // process columns are null. No placeholder rows. An unknown team gives no rows.
  platform::DataPacket GetPlanEquipOper(const std::string& team, platform::TDateTime date);
  // Applies the whole change packet in one transaction, or nothing: refuses it with
  // ServiceRefusal when any change breaks a rule. Concurrent writers of one operator
  // are serialised. More than kMaxChanges changes are BadArguments (no plan is that
  // large, and one such delta would hold the write lock for long). Each wait for other
  // writers is bounded by the pool's busy time-out (ServiceUnavailable after it). A
  // transaction the database ends against another writer (a deadlock on PostgreSQL) is
  // run again, up to kConflictAttempts times in all within that time-out.
  // Every line written is recorded in the plan history, in the same transaction, as
  // `caller`'s. A signed-in `caller` may change only the rows of the teams its role allows
  // (server/permissions.h): otherwise the whole delta is refused, naming the team, before
  // anything of it runs.
  void SetPlanOper(const platform::ChangePacket& delta, const Caller& caller = {});

  // ---- Sessions (server/sessions.h) ----
  struct SignedIn {
    std::string token;
    Account account;
  };
  // Exchanges a login and a password for a new session: ServiceRefusal with the
  // planner's message for a wrong login or password, an inactive account, or a login or
  // address that failed too often lately (SignInThrottle). Never on a network loop (the
  // password hash takes a fraction of a second): MustWait there. `address` is the
  // client's, for the throttle. A wrong password costs the same time whether or not the
  // login exists.
  SignedIn SignIn(std::string_view login, std::string_view password, const std::string& address);
  // Ends the session of `token`; an unknown token changes nothing.
  void SignOut(std::string_view token);
  // Who makes a call carrying `token` (empty: none). Without any account in the
  // database, a caller not signed in who may do everything; else the token's session
  // must be valid, its account active: SessionRequired otherwise. One indexed lookup; the
  // time of last use is written at most once a minute (MustWait on a loop then).
  Caller Authenticate(std::string_view token);
  // Authenticate for a call that only reads. On PostgreSQL within a CallScope the check
  // is queued on the call's connection to go with the call's first statement, in one
  // round trip: the call runs before the check's verdict is known, and a refusal drops
  // its answer. FinishAuthentication must follow the call, also one that failed. Else
  // Authenticate at once.
  void AuthenticateReader(std::string_view token);
  // The caller AuthenticateReader found: its check is run now when no statement carried
  // it, and after a call that succeeded the session's time of last use is written when
  // due. Throws SessionRequired as Authenticate does.
  Caller FinishAuthentication(bool succeeded);
  // Whether the database holds an account; once it does, remembered (accounts are
  // deactivated, never removed).
  bool AccountsPresent();
  void SetSessionLimits(SessionLimits limits) { session_limits_ = limits; }
  const SessionLimits& session_limits() const { return session_limits_; }
  // The clock of sessions and the throttle, in seconds (the system clock by default).
  void SetSessionClock(std::function<int64_t()> now) { now_s_ = std::move(now); }
  // Where directory accounts' passwords are checked (none by default: they cannot sign
  // in), and where the directory's faults are logged (may be null). Both outlive the
  // service.
  void SetDirectory(const Directory* directory, CallLog* log) {
    directory_ = directory;
    directory_log_ = log;
  }

  // kHistPlanEquipColumns: the plan history of the team's month, newest first, at most
  // kHistoryPage rows; only operator `op` and process `process` unless empty. `after`
  // empty for the first page, else the NRPLANHIST of the last row of the page before:
  // the rows older than it. An `after` that is not such a number is ServiceRefusal.
  platform::DataPacket GetHistPlanEquip(const std::string& team, platform::TDateTime date,
                                        const std::string& op, const std::string& process,
                                        const std::string& after);
  static constexpr size_t kHistoryPage = protocol::kHistoryPageRows;

  // kAusenciaOperColumns: the operator's absences that share a day with the month of
  // `date`, by first day. An unknown operator has none.
  platform::DataPacket GetAusenciaOper(const std::string& op, platform::TDateTime date);
  // Imports an absences file (server/absence_import.h) given as its text: kSetAusenciasColumns
  // when every line was written; ServiceRefusal naming each refused line when any was,
  // nothing written. Only an administrator (or anyone while there are no accounts).
  platform::DataPacket SetAusencias(const std::string& file, const Caller& caller = {});
  // kPlanProcOperColumns: the team's operators who planned process `process` in the
  // month or worked on it, by name, each with its percentage, estimated hours (the
  // percentage of its hours in the month) and worked hours; summed they are the
  // process's row of GetPlanEquip. One statement, an indexed probe or two an operator of
  // the team (server/process_detail.cpp).
  platform::DataPacket GetPlanProcOper(const std::string& team, platform::TDateTime date,
                                       const std::string& process);
  // kTendPlanEquipColumns: process `process` of the team over the six months ending with
  // the month of `date`, oldest first, every month present (zeros without data), each
  // figured as GetPlanEquip figures that month; the service's current month is marked
  // partial. One statement over the six months' sums (server/process_detail.cpp).
  platform::DataPacket GetTendPlanEquip(const std::string& team, platform::TDateTime date,
                                        const std::string& process);
  static constexpr int kTrendMonths = 6;

  static constexpr int kConflictAttempts = 3;

  // For tests of the shared commits on SQLite: `queued` is called with the queue's
  // length each time a writer joins it (under the queue's lock: it must not call the
  // service), `writing` with the number of writers of each batch before it is written.
  struct WriteBatchHooks {
    std::function<void(size_t)> queued, writing;
  };
  // Before any write.
  void SetWriteBatchHooks(WriteBatchHooks hooks) { batch_hooks_ = std::move(hooks); }

  static constexpr size_t kMaxChanges = 1000;
  // The most changes a network loop writes itself; larger deltas (a month copied) would
  // hold the loop too long, and a worker runs them.
  static constexpr size_t kMaxChangesOnLoop = 32;
  // Throws BadArguments for a change packet of more than kMaxChanges changes.
  static void CheckChangeCount(size_t changes);

  // Empty while the service can take writes as far as it can tell without the
  // database; else why not (the SQLite file removed or replaced). Cheap, no database
  // call: /health asks it.
  std::optional<std::string> Health() { return pool_.StoreProblem(); }
  // Empty unless the last write failed for lack of disk space and none has been
  // committed since; then why, for /health to report the service degraded (reads still
  // answer). Cheap, no database call.
  std::optional<std::string> Degraded();

  // Where the bad stored values the reads meet are logged (once each); none by default.
  void LogBadValuesTo(CallLog& log) { stored_.LogTo(&log); }

  // Whether the database answered the last time it was used (never waits): /health.
  bool DatabaseReachable() { return pool_.Reachable(); }

  // While one lives on a thread, calls of the service made on that thread run only
  // when they need not wait for anything: on SQLite, a read that finds a connection
  // free at once (readers never wait for a writer there), and a write of at most
  // kMaxChangesOnLoop changes that gets the writer's turn, a connection and the write
  // lock at once while the last commit was quick. Any other call throws MustWait
  // before it writes anything. The network loops run calls this way.
  class WithoutWaiting {
   public:
    WithoutWaiting();
    ~WithoutWaiting();
    WithoutWaiting(const WithoutWaiting&) = delete;
    WithoutWaiting& operator=(const WithoutWaiting&) = delete;
  };
  // False on a thread inside a WithoutWaiting.
  static bool MayWait();
  // Whether any call can run inside a WithoutWaiting here: only on SQLite.
  bool RunsCallsWithoutWaiting() const { return pool_.Dialect() == platform::SqlDialect::SQLite; }

  // One call's database. While a CallScope lives on a thread, the service's reads on
  // that thread share one lent connection and, on SQLite, one read transaction: the
  // session check and the call's own statements take and release the database's read
  // lock once, and see the same state. The connection goes back when the scope ends. A
  // write leaves the scope first (it waits for its turn holding no connection, in a
  // transaction of its own), and so does the session's time of last use.
  class CallScope {
   public:
    explicit CallScope(PlanningService& s);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    friend class PlanningService;
    PlanningService& s_;
    CallScope* outer_;
    bool left_ = false;
    std::optional<DatabasePool::Lease> lease_;
    // A reader's session check (AuthenticateReader) and what it found.
    enum class Check { kNone, kQueued, kPassed, kRefused } check_ = Check::kNone;
    std::string token_;
    Caller reader_;
    const char* refusal_ = nullptr;
    std::string touch_hash_;  // the session whose time of last use is due, if any
    int64_t touch_at_ = 0;
  };

 private:
  // Runs `f` with a lent connection; a failure that lost the connection is reported as
  // ServiceUnavailable, since the statement itself was not at fault.
  template <class F>
  auto WithDatabase(F&& f,
                    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt) {
    if (CallScope* scope = ScopeHere()) {
      if (!scope->lease_) scope->lease_.emplace(Borrow(deadline));
      return OnDatabase(*scope->lease_, [&f](DatabasePool::Lease& db) {
        if (db->Dialect() == platform::SqlDialect::SQLite && !db->InTransaction()) db->Begin();
        return f(db);
      });
    }
    auto db = Borrow(deadline);
    return OnDatabase(db, f);
  }
  // WithDatabase on SQLite's connection for writes (DatabasePool::AcquireWriter).
  template <class F>
  auto WithWriter(F&& f, std::chrono::steady_clock::time_point deadline) {
    auto db = BorrowWriter(deadline);
    return OnDatabase(db, f);
  }
  // This service's CallScope on this thread, unless there is none or it was left.
  CallScope* ScopeHere();
  // Leaves this thread's CallScope: its connection goes back, and later calls of the
  // service on this thread borrow their own.
  void LeaveCallScope();

  template <class F>
  auto OnDatabase(DatabasePool::Lease& db, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    try {
      return f(db);
    } catch (const platform::EDatabaseOutcomeUnknown& e) {
      throw ServiceOutcomeUnknown(messages::kOutcomeUnknown, e.what());
    } catch (const platform::EDatabaseError& e) {
      if (!db->Healthy()) throw ServiceUnavailable(messages::kDatabaseLost, e.what());
      if (NoSpace(e.what())) {
        NoteNoSpace(e.what());
        throw ServiceUnavailable(messages::kNoSpace, e.what());
      }
      if (const char* message = TimedOut(e.what(), std::chrono::steady_clock::now() - start)) {
        throw ServiceUnavailable(message, e.what());
      }
      throw;
    }
  }

  // A connection: at once or MustWait inside WithoutWaiting, else waiting until the
  // deadline.
  DatabasePool::Lease Borrow(std::optional<std::chrono::steady_clock::time_point> deadline);
  DatabasePool::Lease BorrowWriter(std::chrono::steady_clock::time_point deadline);

  // The message for a database error that is a bounded wait running out (SQLite busy,
  // PostgreSQL lock_timeout or statement_timeout), known by its text or, where the
  // driver lost the text, by the call having lasted the time-out; null for any other
  // error.
  const char* TimedOut(std::string_view error, std::chrono::steady_clock::duration took) const;
  // Whether a database error is the disk full: SQLite's "database or disk is full",
  // PostgreSQL's SQLSTATE 53100 (disk_full). Nothing of the statement was kept.
  static bool NoSpace(std::string_view error);
  void NoteNoSpace(std::string_view error);

  platform::DataPacket DiasUteis(DatabasePool::Lease& db, platform::TDateTime date);
  platform::DataPacket TempPlanOper(DatabasePool::Lease& db, const std::string& team,
                                    platform::TDateTime date);
  platform::DataPacket PlanEquip(DatabasePool::Lease& db, const std::string& team,
                                 platform::TDateTime date);
  platform::DataPacket PlanOper(DatabasePool::Lease& db, const std::string& op,
                                platform::TDateTime date);
  // Throws ServiceUnavailable when the database file is no longer the one served.
  void CheckStore();

  // The write path (server/plan_writes.cpp).
  // Checks and writes the delta and its history in the open write transaction; throws
  // ServiceRefusal or BadArguments for a delta that breaks a rule.
  void ApplyChanges(platform::Database& db, const platform::ChangePacket& delta,
                    const Caller& caller);
  // Commits `tx` once the database file is still the one served, and notes how long the
  // commit took.
  void CommitWrite(platform::SqlTransaction& tx);
  void SetPlanOperWithoutWaiting(const platform::ChangePacket& delta, const Caller& caller);

  // SQLite: a writer waiting in the queue, on its own stack until it is done.
  struct QueuedWrite {
    QueuedWrite(const platform::ChangePacket* d, const Caller* c,
                std::chrono::steady_clock::time_point until)
        : delta(d), caller(c), deadline(until) {}
    const platform::ChangePacket* delta;
    const Caller* caller;
    std::chrono::steady_clock::time_point deadline;
    bool taken = false;        // in a batch being written
    bool done = false;         // its outcome is known
    bool lead = false;         // to write the next batch
    std::exception_ptr error;  // why it was not stored; null once committed
    std::condition_variable wake;
  };
  // Queues the delta and returns once a commit holds it (or throws why not); the writer
  // itself writes the queue's first batch when nobody is writing.
  void WriteInBatch(const platform::ChangePacket& delta, const Caller& caller,
                    std::chrono::steady_clock::time_point deadline);
  // Writes the batch in one transaction, each writer's delta in its own savepoint, and
  // sets each writer's error. Never throws.
  void WriteBatch(std::vector<QueuedWrite*>& batch);
  // Ends a write of a loop, which wrote outside the queue.
  void EndBatch();
  // With batch_mutex_ held, a batch done: the first writer queued writes the next one,
  // or nobody is writing.
  void PassBatchTurn();

  // AuthenticateReader's queued checks: the one-row probe of accounts when the call
  // carries no token, else the token's session. Either answer refuses through
  // RefuseReader, which records the refusal in `scope` for FinishAuthentication.
  void QueueAccountsProbe(CallScope& scope);
  void QueueSessionCheck(CallScope& scope, std::string_view token);
  [[noreturn]] static void RefuseReader(CallScope& scope, const char* message);
  // SignIn's steps: a local account's password against its hash (a decoy hash for an
  // unknown login, so both cost the same); a directory account's password against the
  // directory, setting the role its groups give (ServiceRefusal when it cannot be
  // asked); the new session, storing a directory account's role first.
  bool LocalPasswordMatches(const std::optional<Credentials>& credentials,
                            std::string_view password);
  bool DirectoryPasswordMatches(const std::string& login, std::string_view password,
                                std::optional<Role>& role);
  SignedIn OpenSession(const std::string& login, const std::optional<Role>& directory_role,
                       int64_t now);

  // PostgreSQL: a writer's place among the writers allowed at once (max_writers_).
  class WriterTurn {
   public:
    WriterTurn(PlanningService& s, std::chrono::steady_clock::time_point deadline);
    ~WriterTurn();
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;

   private:
    PlanningService& s_;
  };

  DatabasePool& pool_;
  Clock today_;
  const int max_writers_;
  std::mutex writers_mutex_;
  std::condition_variable writers_free_;
  int writers_ = 0;
  // SQLite's writers: those waiting, in order, and whether a batch is being written.
  std::mutex batch_mutex_;
  std::deque<QueuedWrite*> batch_queue_;
  bool batch_writing_ = false;
  WriteBatchHooks batch_hooks_;
  // How long the last commit took. A loop runs writes only while commits are quick: a
  // disk that takes long to sync would stall the loop's other connections.
  const int64_t slow_commit_us_;
  std::atomic<int64_t> last_commit_us_{0};
  // Set by a write that failed for lack of space, cleared by the next commit.
  std::atomic<bool> no_space_{false};
  std::mutex no_space_mutex_;
  std::string no_space_why_;
  StoredValues stored_;

  SessionLimits session_limits_;
  std::function<int64_t()> now_s_;
  SignInThrottle throttle_;
  std::atomic<bool> accounts_seen_{false};
  const Directory* directory_ = nullptr;
  CallLog* directory_log_ = nullptr;
  // Password hashes under way: each takes 64 MiB, so at most kMaxHashing at once.
  static constexpr int kMaxHashing = 4;
  std::mutex hashing_mutex_;
  std::condition_variable hashing_free_;
  int hashing_ = 0;
  class HashingTurn {
   public:
    explicit HashingTurn(PlanningService& s);
    ~HashingTurn();
    HashingTurn(const HashingTurn&) = delete;
    HashingTurn& operator=(const HashingTurn&) = delete;

   private:
    PlanningService& s_;
  };
};

}  // namespace server
