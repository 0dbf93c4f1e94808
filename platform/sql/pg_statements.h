// PgStatements: the statements of one PostgreSQL connection, run through libpq
// (internal to platform_sql). A text with parameters is prepared on the server the
// first time (parsed and planned there once) and from then on executed by name with
// its values; a text without parameters goes as it stands, so it may hold several
// statements (but the first of RunAfter's pair, one statement, is prepared all the
// same). Values travel as text, and each column is read as the type the server reports
// for it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/sql_params.h"
#include "platform/sql/sql_row.h"
#include "platform/sql/sql_text.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace platform {

class PgStatements {
 public:
  // `conn` is an open connection that outlives this object.
  explicit PgStatements(PGconn* conn);
  PgStatements(const PgStatements&) = delete;
  PgStatements& operator=(const PgStatements&) = delete;

  // Runs `sql` with `params`, as SqliteStatements::Run does: without `on_row` returns
  // the rows it changed; with it calls it once per row and fills `columns_out` (when
  // given). Throws EDatabaseConflict for a deadlock or a serialization failure,
  // EDatabaseError with the server's message (its SQLSTATE included) for any other
  // failure, a missing parameter or a value that cannot be read as wanted; an exception
  // of `on_row` propagates.
  int64_t Run(std::string_view sql, const SqlParams& params,
              const std::function<void(const SqlRow&)>* on_row, const SqlColumnTypes* types,
              std::vector<SqlColumn>* columns_out);

  // Runs the query `first` and then `sql` (as Run) in one round trip: both are sent
  // together and their answers read together. `first`'s rows go to `first_rows`, then
  // `first_end` runs, both before `sql`'s rows are read; an exception of either drops
  // `sql`'s answer and propagates (`sql` has run on the server all the same). A failure
  // of `first` aborts `sql` on the server. `first` must be one statement; `sql` must
  // hold parameters (prepared): for any other, or when `first`'s prepared statement went
  // stale, they run one after the other.
  int64_t RunAfter(std::string_view first, const SqlParams& first_params,
                   const std::function<void(const SqlRow&)>& first_rows,
                   const std::function<void()>& first_end, std::string_view sql,
                   const SqlParams& params, const std::function<void(const SqlRow&)>* on_row,
                   const SqlColumnTypes* types, std::vector<SqlColumn>* columns_out);

  // The server's error text without what is of no use in a log: a connection string's
  // password, the server's source line, trailing blanks.
  static std::string CleanMessage(std::string text);

  // The longest wait for the server's answer to one statement (0: no bound). Past it a
  // cancel request goes to the server, which gets `cancel_wait` more to answer; a server
  // that still says nothing (a backend stopped, a host gone) has its connection dropped
  // here, and the statement fails as a lost connection.
  void SetAnswerBound(std::chrono::milliseconds limit, std::chrono::milliseconds cancel_wait) {
    answer_limit_ = limit;
    cancel_wait_ = cancel_wait;
  }
  // True once the connection was dropped for want of an answer; it serves nothing more.
  bool Dropped() const { return dropped_; }

 private:
  struct Statement {
    std::string name;                // the server's name of the prepared statement
    std::vector<std::string> names;  // parameter $i + 1
  };

  // Keeps `sql`, which is not kept yet: prepared on the server when it has parameters.
  const Statement& Prepare(std::string_view sql);
  // Prepares `s`, the kept statement of `sql`, which has no parameters and was kept
  // unprepared; `sql` must be one statement. Throws as Fail does when the server refuses.
  void PrepareOne(std::string_view sql, Statement& s);
  [[noreturn]] void Fail(const PGresult* result, std::string_view sql);
  // Waits for the answer to what was just sent (the last result, or the first failed
  // one), within the answer bound. Throws EDatabaseError for a send that failed, a
  // statement cancelled at the bound, a connection dropped.
  PGresult* Await(bool sent);
  // Waits until the next result can be read without blocking, or throws as Await does.
  void AwaitReadable(std::chrono::steady_clock::time_point until);
  // The statement of `sql`, prepared if need be.
  const Statement& Kept(std::string_view sql);
  // Sends `s` (the statement of `sql`) with the values bound last and waits for its
  // answer, which the caller owns.
  PGresult* Send(const Statement& s, std::string_view sql);
  // Runs `sql` with `params` and returns its answer (owned by the caller, failed or
  // not). A prepared statement the server dropped, or whose columns a change of the
  // schema altered, is prepared afresh and run once more when no transaction is open.
  PGresult* Execute(std::string_view sql, const SqlParams& params);
  // What Run returns for the answer `res` that succeeded: without `on_row` the rows it
  // changed, else 0 once its rows went to `on_row` (and its columns to `columns_out`).
  static int64_t Outcome(PGresult* res, const std::function<void(const SqlRow&)>* on_row,
                         const SqlColumnTypes* types, std::vector<SqlColumn>* columns_out);
  // `params` as the texts libpq sends for `s`, into `texts` and `values`.
  static void Bind(const Statement& s, const SqlParams& params, std::vector<std::string>& texts,
                   std::vector<const char*>& values);
  // Calls `on_row` for each row of `res` and fills `columns_out` (when given).
  static void Deliver(const PGresult* res, const std::function<void(const SqlRow&)>& on_row,
                      const SqlColumnTypes* types, std::vector<SqlColumn>* columns_out);
  // Sends `first` and `second` (both prepared) in one pipeline and reads both answers;
  // false when the connection refused the pipeline before anything was sent.
  bool SendPair(const Statement& first, const Statement& second, PGresult*& first_res,
                PGresult*& second_res);
  // Whether the socket has something to read before `until`.
  bool Readable(std::chrono::steady_clock::time_point until);

  std::chrono::milliseconds answer_limit_{0};
  std::chrono::milliseconds cancel_wait_{0};
  bool dropped_ = false;

  PGconn* conn_;
  // Texts with parameters: their prepared statements. Texts without: an empty name.
  SqlTextCache<Statement> cache_;
  uint64_t prepared_ = 0;           // statements prepared on this connection, for their names
  std::vector<std::string> texts_;  // parameters' texts while a statement is sent
  std::vector<const char*> values_;
  std::vector<std::string> first_texts_;  // the same for the first of a pair
  std::vector<const char*> first_values_;
};

}  // namespace platform
