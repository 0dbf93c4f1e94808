#include "platform/sql/sqlite_statements.h"

#include <sqlite3.h>

#include "platform/core/exceptions.h"
#include "platform/core/text_case.h"
#include "platform/sql/sql_text.h"
#include "platform/sql/sql_values.h"

namespace platform {

struct SqliteStatements::Statement {
  std::string text;  // as the caller wrote it
  sqlite3_stmt* stmt = nullptr;
  std::vector<std::string> names;  // parameter i + 1
  std::vector<SqlColumn> columns;
  int reprepared = 0;  // SQLite's count of compilations again when `columns` was made
  ~Statement() { sqlite3_finalize(stmt); }
};

namespace {

bool Has(const std::string& declared, const char* part) {
  return declared.find(part) != std::string::npos;
}

// A result column's type from the type its table declares (SQLite's own rules of
// affinity, with dates apart): text for an expression, which declares none; a caller
// that wants another type for one says so by name.
FieldType ColumnType(const char* declared_type) {
  if (!declared_type) return FieldType::String;
  const std::string t = AsciiUpperCase(declared_type);
  if (Has(t, "INT") || Has(t, "BOOL")) return FieldType::Integer;
  if (Has(t, "CHAR") || Has(t, "CLOB") || Has(t, "TEXT")) return FieldType::String;
  if (Has(t, "DATE") || Has(t, "TIME")) return FieldType::DateTime;
  if (Has(t, "REAL") || Has(t, "FLOA") || Has(t, "DOUB") || Has(t, "NUMERIC") ||
      Has(t, "DECIMAL")) {
    return FieldType::Float;
  }
  return FieldType::String;
}

std::string Text(sqlite3_stmt* st, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i))) : std::string();
}

// Column `i` of the current row, of column type `own`, read as `want`.
Variant ReadValue(sqlite3_stmt* st, int i, FieldType own, FieldType want,
                  const std::string& column) {
  const int stored = sqlite3_column_type(st, i);
  if (stored == SQLITE_NULL) return Variant();
  switch (own) {
    case FieldType::Float:
      return sql_values::FromDouble(sqlite3_column_double(st, i), want);
    case FieldType::Integer:
      return sql_values::FromInteger(sqlite3_column_int64(st, i), want);
    case FieldType::DateTime:
      return Variant(FromIsoText(Text(st, i)));
    case FieldType::String:
      break;
  }
  // Text columns and expressions: a number stored as one is read as one.
  if (stored == SQLITE_INTEGER && want == FieldType::Integer) {
    return Variant(static_cast<int64_t>(sqlite3_column_int64(st, i)));
  }
  if ((stored == SQLITE_INTEGER || stored == SQLITE_FLOAT) && want == FieldType::Float) {
    return Variant(sqlite3_column_double(st, i));
  }
  return sql_values::FromText(Text(st, i), want, column);
}

}  // namespace

SqliteStatements::SqliteStatements(sqlite3* db) : db_(db) {}
SqliteStatements::~SqliteStatements() = default;

void SqliteStatements::Fail(std::string_view sql) {
  const std::string message = sqlite3_errmsg(db_);
  // A statement that failed is compiled afresh next time (finalizing it resets it).
  recent_.fill({});
  cache_.Erase(sql);
  throw EDatabaseError(message);
}

SqliteStatements::Statement& SqliteStatements::Prepare(std::string_view sql) {
  for (const Recent& r : recent_) {
    if (r.statement && r.text == sql.data() && r.statement->text == sql) return *r.statement;
  }
  Statement& found = Find(sql);
  recent_[next_recent_++ % recent_.size()] = {sql.data(), &found};
  return found;
}

SqliteStatements::Statement& SqliteStatements::Find(std::string_view sql) {
  if (auto* kept = cache_.Find(sql)) return **kept;
  PositionalSql ps = ToPositional(sql, false);
  auto s = std::make_unique<Statement>();
  s->text = std::string(sql);
  s->names = std::move(ps.names);
  const char* tail = nullptr;
  if (sqlite3_prepare_v3(db_, ps.text.data(), static_cast<int>(ps.text.size()),
                         SQLITE_PREPARE_PERSISTENT, &s->stmt, &tail) != SQLITE_OK) {
    throw EDatabaseError(sqlite3_errmsg(db_));
  }
  if (!s->stmt) throw EDatabaseError("No statement in: " + std::string(sql));
  // SQLite compiles the first statement of a text and leaves the rest: refused, as
  // PostgreSQL refuses it, rather than the rest silently not run. Blanks, semicolons
  // and comments after it compile to nothing.
  const char* end = ps.text.data() + ps.text.size();
  sqlite3_stmt* next = nullptr;
  if (tail && tail < end &&
      (sqlite3_prepare_v3(db_, tail, static_cast<int>(end - tail), 0, &next, nullptr) !=
           SQLITE_OK ||
       next)) {
    sqlite3_finalize(next);
    throw EDatabaseError("More than one statement in: " + std::string(sql));
  }
  if (cache_.Full()) recent_.fill({});  // the next Add drops every statement kept
  return *cache_.Add(sql, std::move(s));
}

void SqliteStatements::Bind(Statement& s, const SqlParams& params) {
  texts_.clear();
  texts_.reserve(s.names.size());  // never moves while the statement runs
  for (size_t i = 0; i < s.names.size(); ++i) {
    const std::string& name = s.names[i];
    const Variant* v = params.Find(name);
    if (!v) throw EDatabaseError("Parameter :" + name + " has no value");
    const int at = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    switch (v->type()) {
      case Variant::Type::Null:
        rc = sqlite3_bind_null(s.stmt, at);
        break;
      case Variant::Type::Boolean:
        rc = sqlite3_bind_int64(s.stmt, at, v->AsBool() ? 1 : 0);
        break;
      case Variant::Type::Integer:
        rc = sqlite3_bind_int64(s.stmt, at, v->AsInt64());
        break;
      case Variant::Type::Double:
        rc = sqlite3_bind_double(s.stmt, at, v->AsDouble());
        break;
      case Variant::Type::String: {
        // The caller's value outlives the run; SQLite reads it in place.
        const std::string& text = v->AsString();
        rc = sqlite3_bind_text64(s.stmt, at, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      }
      case Variant::Type::DateTime: {
        const std::string& text = texts_.emplace_back(sql_values::DateText(v->AsDateTime()));
        rc = sqlite3_bind_text64(s.stmt, at, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      }
      default:
        throw EDatabaseError("Parameter :" + name + " holds a value that cannot be bound");
    }
    if (rc != SQLITE_OK) throw EDatabaseError(sqlite3_errmsg(db_));
  }
}

int64_t SqliteStatements::Run(std::string_view sql, const SqlParams& params,
                              const std::function<void(const SqlRow&)>* on_row,
                              const SqlColumnTypes* types, std::vector<SqlColumn>* columns_out) {
  Statement& s = Prepare(sql);
  sqlite3_stmt* st = s.stmt;
  // Resets on every way out; a statement left running would keep its read snapshot.
  struct Reset {
    sqlite3_stmt* st;
    ~Reset() { sqlite3_reset(st); }
  } reset{st};
  const auto fail = [&] {
    reset.st = nullptr;  // Fail finalizes it
    Fail(sql);
  };
  Bind(s, params);
  if (!on_row) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail();
    return sqlite3_changes64(db_);
  }
  // Described from the compiled statement, so also for an empty result, after the first
  // step: a change of the schema compiles it again there, perhaps with other columns.
  int rc = sqlite3_step(st);
  const int reprepared = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
  const int count = sqlite3_column_count(st);
  if (s.columns.size() != static_cast<size_t>(count) || s.reprepared != reprepared) {
    s.reprepared = reprepared;
    s.columns.clear();
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(st, i);  // null only when out of memory
      s.columns.push_back(
          {AsciiUpperCase(name ? name : ""), ColumnType(sqlite3_column_decltype(st, i))});
    }
  }
  sql_values::WantedTypes(s.columns, types, wanted_);
  for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
    values_.clear();
    try {
      for (int i = 0; i < count; ++i) {
        values_.push_back(ReadValue(st, i, s.columns[static_cast<size_t>(i)].type,
                                    wanted_[static_cast<size_t>(i)],
                                    s.columns[static_cast<size_t>(i)].name));
      }
    } catch (const EConvertError& e) {
      throw EDatabaseError(e.what());
    }
    (*on_row)(SqlRow(s.columns, values_));
  }
  if (rc != SQLITE_DONE) fail();
  if (columns_out) {
    *columns_out = s.columns;
    for (size_t i = 0; i < columns_out->size(); ++i) (*columns_out)[i].type = wanted_[i];
  }
  return 0;
}

}  // namespace platform
