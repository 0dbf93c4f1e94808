// SqliteStatements: the statements of one SQLite connection, run through SQLite's own
// interface (internal to platform_sql). Each SQL text is compiled once and kept for
// the next call of the same text; values are bound by position and read in their
// storage class, so a number never travels through text.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/sql_params.h"
#include "platform/sql/sql_row.h"
#include "platform/sql/sql_text.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqliteStatements {
 public:
  // `db` is an open connection that outlives this object.
  explicit SqliteStatements(sqlite3* db);
  // Finalizes every kept statement (the connection cannot close while one is left).
  ~SqliteStatements();
  SqliteStatements(const SqliteStatements&) = delete;
  SqliteStatements& operator=(const SqliteStatements&) = delete;

  // Runs `sql` with `params`. Without `on_row`, runs it to its end and returns the
  // rows it changed. With `on_row`, calls it once per row and fills `columns_out` (when
  // given) with the result's columns, typed as read. Values are read as the column's
  // type (see ColumnType in the .cpp) unless `types` names it. Throws EDatabaseError
  // with SQLite's message for a failed statement, a missing parameter or a value that
  // cannot be read as wanted; an exception of `on_row` propagates. The statement is
  // always reset before returning, so no read snapshot stays open.
  int64_t Run(std::string_view sql, const SqlParams& params,
              const std::function<void(const SqlRow&)>* on_row, const SqlColumnTypes* types,
              std::vector<SqlColumn>* columns_out);

 private:
  struct Statement;

  // The compiled statement of `sql`, compiled now when not kept (Find: not looking
  // among the recent ones first).
  Statement& Prepare(std::string_view sql);
  Statement& Find(std::string_view sql);
  void Bind(Statement& s, const SqlParams& params);
  [[noreturn]] void Fail(std::string_view sql);

  sqlite3* db_;
  SqlTextCache<std::unique_ptr<Statement>> cache_;
  // The statements found last, by where their text lies: a caller runs the same few
  // texts from the same places over and over, and comparing a text costs less than
  // hashing it. Emptied whenever the cache drops a statement.
  struct Recent {
    const char* text = nullptr;
    Statement* statement = nullptr;
  };
  std::array<Recent, 16> recent_{};
  size_t next_recent_ = 0;
  std::vector<std::string> texts_;  // date parameters' texts while a statement runs
  std::vector<Variant> values_;     // the current row
  std::vector<FieldType> wanted_;
};

}  // namespace platform
