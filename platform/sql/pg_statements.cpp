#include "platform/sql/pg_statements.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/core/exceptions.h"
#include "platform/core/text_case.h"
#include "platform/sql/sql_values.h"

namespace platform {
namespace {

// Type numbers of the server's catalogue (pg_type.oid), fixed for the built-in types.
enum : Oid {
  kBool = 16,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kOid = 26,
  kFloat4 = 700,
  kFloat8 = 701,
  kDate = 1082,
  kTimestamp = 1114,
  kTimestampTz = 1184,
  kNumeric = 1700,
};

FieldType ColumnType(Oid type) {
  switch (type) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
      return FieldType::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
      return FieldType::Float;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
      return FieldType::DateTime;
    default:
      return FieldType::String;
  }
}

// "YYYY-MM-DD[ hh:mm:ss[.ffffff]][+zz]" as the wire's date text: milliseconds at most,
// the zone (which the server gives in its own setting) left out.
std::string DateOf(std::string_view text) {
  if (text.size() <= 19) return std::string(text);
  std::string out(text.substr(0, 19));
  if (text[19] == '.') {
    out.push_back('.');
    size_t i = 20;
    for (; i < text.size() && i < 23 && text[i] >= '0' && text[i] <= '9'; ++i) {
      out.push_back(text[i]);
    }
    out.append(23 - i, '0');
  }
  return out;
}

// Column `i` of row `r`, of column type `own` and server type `type`, read as `want`.
Variant ReadValue(const PGresult* res, int r, int i, Oid type, FieldType own, FieldType want,
                  const std::string& column) {
  if (PQgetisnull(res, r, i)) return Variant();
  const char* p = PQgetvalue(res, r, i);
  const std::string_view text(p, static_cast<size_t>(PQgetlength(res, r, i)));
  switch (own) {
    case FieldType::Integer: {
      int64_t v = 0;
      if (type == kBool) {
        v = text == "t" ? 1 : 0;
      } else if (auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
                 ec != std::errc() || end != text.data() + text.size()) {
        throw EDatabaseError("Column " + column + ": \"" + std::string(text) +
                             "\" is not an integer");
      }
      return sql_values::FromInteger(v, want);
    }
    case FieldType::Float: {
      // strtod reads the server's shortest exact text ("NaN", "Infinity" too).
      char* end = nullptr;
      const double d = std::strtod(p, &end);
      if (end != p + text.size()) {
        throw EDatabaseError("Column " + column + ": \"" + std::string(text) +
                             "\" is not a number");
      }
      return sql_values::FromDouble(d, want);
    }
    case FieldType::DateTime:
      return Variant(FromIsoText(DateOf(text)));
    case FieldType::String:
      break;
  }
  return sql_values::FromText(std::string(text), want, column);
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

bool Succeeded(const PGresult* res) {
  const ExecStatusType status = PQresultStatus(res);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// Failed for want of the prepared statement itself (invalid_sql_statement_name), or
// because its plan's result no longer fits the tables (feature_not_supported).
bool Stale(const PGresult* res) {
  const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
  return state && (std::strcmp(state, "26000") == 0 || std::strcmp(state, "0A000") == 0);
}

// A number as the server reads it back to the same value.
std::string NumberText(double d) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, ec == std::errc() ? end : buf);
}

}  // namespace

PgStatements::PgStatements(PGconn* conn) : conn_(conn) {}

bool PgStatements::Readable(std::chrono::steady_clock::time_point until) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd p{PQsocket(conn_), POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count() + 1, 1 << 30)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // libpq then reports what failed
  }
}

PGresult* PgStatements::Await(bool sent) {
  if (!sent) return nullptr;
  AwaitReadable(std::chrono::steady_clock::now() + answer_limit_);
  // As PQexec: the last result, or the first that failed.
  PGresult* kept = nullptr;
  while (PGresult* r = PQgetResult(conn_)) {
    const bool failed = kept && !Succeeded(kept);
    if (failed) {
      PQclear(r);
      continue;
    }
    if (kept) PQclear(kept);
    kept = r;
    if (PQstatus(conn_) == CONNECTION_BAD) break;
  }
  return kept;
}

void PgStatements::AwaitReadable(std::chrono::steady_clock::time_point until) {
  if (answer_limit_.count() > 0) {
    while (PQisBusy(conn_)) {
      if (!Readable(until)) {
        // The server itself lets no statement run past its statement_timeout: one that
        // says nothing by now hangs (stopped, or its host gone). Cancelled through a
        // connection of its own, on a thread of its own, as a cancel request waits for
        // the network without a bound of its own.
        if (PGcancel* cancel = PQgetCancel(conn_)) {
          std::thread([cancel] {
            char why[256];
            PQcancel(cancel, why, sizeof why);
            PQfreeCancel(cancel);
          }).detach();
        }
        const auto waited = answer_limit_.count();
        if (!Readable(std::chrono::steady_clock::now() + cancel_wait_)) {
          // Dropped: the server rolls back what the statement's transaction began once
          // it runs again and finds the connection closed.
          shutdown(PQsocket(conn_), SHUT_RDWR);
          dropped_ = true;
          throw EDatabaseError("The connection to the database was lost: no answer within " +
                               std::to_string(waited) +
                               " ms, nor to the cancel request; connection dropped");
        }
      }
      if (!PQconsumeInput(conn_)) break;
    }
  }
}

std::string PgStatements::CleanMessage(std::string msg) {
  if (size_t p = msg.find("password="); p != std::string::npos) msg = msg.substr(0, p) + "...";
  // Verbose texts name the server's source line: of no use to anyone here.
  for (size_t p; (p = msg.find("LOCATION:")) != std::string::npos;) {
    const size_t end = msg.find('\n', p);
    msg.erase(p, end == std::string::npos ? std::string::npos : end - p + 1);
  }
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
  return msg;
}

void PgStatements::Fail(const PGresult* result, std::string_view sql) {
  std::string text = result ? PQresultErrorMessage(result) : "";
  if (text.empty()) text = PQerrorMessage(conn_);
  if (text.empty()) text = "The database refused the statement: " + std::string(sql);
  text = CleanMessage(std::move(text));
  if (PQstatus(conn_) != CONNECTION_OK) {
    throw EDatabaseError("The connection to the database was lost: " + text);
  }
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const std::string_view code = state ? state : "";
  if (code == "40P01" || code == "40001") throw EDatabaseConflict(text);
  throw EDatabaseError(text);
}

const PgStatements::Statement& PgStatements::Prepare(std::string_view sql) {
  if (cache_.Full()) {
    // The cache is about to drop every text: the server drops their statements too.
    PQclear(Await(PQsendQuery(conn_, "DEALLOCATE ALL") == 1));
  }
  PositionalSql ps = ToPositional(sql, true);
  Statement s;
  s.names = std::move(ps.names);
  if (!s.names.empty()) {
    s.name = "planner_" + std::to_string(++prepared_);
    const Result res(Await(PQsendPrepare(conn_, s.name.c_str(), ps.text.c_str(),
                                         static_cast<int>(s.names.size()), nullptr) == 1),
                     &PQclear);
    if (PQresultStatus(res.get()) != PGRES_COMMAND_OK) Fail(res.get(), sql);
  }
  return cache_.Add(sql, std::move(s));
}

void PgStatements::PrepareOne(std::string_view sql, Statement& s) {
  const std::string name = "planner_" + std::to_string(++prepared_);
  const Result res(
      Await(PQsendPrepare(conn_, name.c_str(), std::string(sql).c_str(), 0, nullptr) == 1),
      &PQclear);
  if (PQresultStatus(res.get()) != PGRES_COMMAND_OK) Fail(res.get(), sql);
  s.name = name;
}

const PgStatements::Statement& PgStatements::Kept(std::string_view sql) {
  const Statement* s = cache_.Find(sql);
  return s ? *s : Prepare(sql);
}

void PgStatements::Bind(const Statement& s, const SqlParams& params,
                        std::vector<std::string>& texts, std::vector<const char*>& values) {
  texts.clear();
  texts.reserve(s.names.size());  // never moves while the statement runs
  values.clear();
  for (const std::string& name : s.names) {
    const Variant* v = params.Find(name);
    if (!v) throw EDatabaseError("Parameter :" + name + " has no value");
    switch (v->type()) {
      case Variant::Type::Null:
        values.push_back(nullptr);
        continue;
      case Variant::Type::Boolean:
        texts.emplace_back(v->AsBool() ? "1" : "0");
        break;
      case Variant::Type::Integer:
        texts.emplace_back(std::to_string(v->AsInt64()));
        break;
      case Variant::Type::Double:
        texts.emplace_back(NumberText(v->AsDouble()));
        break;
      case Variant::Type::String:
        // The caller's value outlives the call; libpq copies it out as it sends.
        values.push_back(v->AsString().c_str());
        continue;
      case Variant::Type::DateTime:
        texts.emplace_back(sql_values::DateText(v->AsDateTime()));
        break;
      default:
        throw EDatabaseError("Parameter :" + name + " holds a value that cannot be bound");
    }
    values.push_back(texts.back().c_str());
  }
}

void PgStatements::Deliver(const PGresult* res, const std::function<void(const SqlRow&)>& on_row,
                           const SqlColumnTypes* types, std::vector<SqlColumn>* columns_out) {
  // Rows are read into locals: a row handler may run another statement here.
  const int count = PQnfields(res);
  std::vector<SqlColumn> columns;
  std::vector<Oid> oids;
  oids.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    oids.push_back(PQftype(res, i));
    columns.push_back({AsciiUpperCase(PQfname(res, i)), ColumnType(oids.back())});
  }
  std::vector<FieldType> wanted;
  sql_values::WantedTypes(columns, types, wanted);
  std::vector<Variant> row;
  const int rows = PQntuples(res);
  for (int r = 0; r < rows; ++r) {
    row.clear();
    try {
      for (int i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        row.push_back(
            ReadValue(res, r, i, oids[at], columns[at].type, wanted[at], columns[at].name));
      }
    } catch (const EConvertError& e) {
      throw EDatabaseError(e.what());
    }
    on_row(SqlRow(columns, row));
  }
  if (columns_out) {
    *columns_out = std::move(columns);
    for (size_t i = 0; i < columns_out->size(); ++i) (*columns_out)[i].type = wanted[i];
  }
}

PGresult* PgStatements::Send(const Statement& s, std::string_view sql) {
  return Await((s.name.empty()
                    ? PQsendQuery(conn_, std::string(sql).c_str())
                    : PQsendQueryPrepared(conn_, s.name.c_str(), static_cast<int>(values_.size()),
                                          values_.data(), nullptr, nullptr, 0)) == 1);
}

PGresult* PgStatements::Execute(std::string_view sql, const SqlParams& params) {
  const Statement* s = &Kept(sql);
  Bind(*s, params, texts_, values_);
  Result owned(Send(*s, sql), &PQclear);
  if (!Succeeded(owned.get()) && !s->name.empty() && Stale(owned.get()) &&
      PQtransactionStatus(conn_) == PQTRANS_IDLE) {
    // A statement the server dropped, or whose result's columns a change of the schema
    // altered: prepared afresh and run again, which outside a transaction is safe, as
    // nothing of the failed run was kept.
    PQclear(Await(PQsendQuery(conn_, ("DEALLOCATE " + s->name).c_str()) == 1));
    cache_.Erase(sql);
    s = &Prepare(sql);
    owned.reset(Send(*s, sql));
  }
  return owned.release();
}

int64_t PgStatements::Outcome(PGresult* res, const std::function<void(const SqlRow&)>* on_row,
                              const SqlColumnTypes* types, std::vector<SqlColumn>* columns_out) {
  if (!on_row) {
    const char* changed = PQcmdTuples(res);
    return changed && *changed ? std::strtoll(changed, nullptr, 10) : 0;
  }
  Deliver(res, *on_row, types, columns_out);
  return 0;
}

int64_t PgStatements::Run(std::string_view sql, const SqlParams& params,
                          const std::function<void(const SqlRow&)>* on_row,
                          const SqlColumnTypes* types, std::vector<SqlColumn>* columns_out) {
  const Result res(Execute(sql, params), &PQclear);
  if (!Succeeded(res.get())) Fail(res.get(), sql);
  return Outcome(res.get(), on_row, types, columns_out);
}

bool PgStatements::SendPair(const Statement& first, const Statement& second, PGresult*& first_res,
                            PGresult*& second_res) {
  if (PQenterPipelineMode(conn_) != 1) return false;
  const bool sent =
      PQsendQueryPrepared(conn_, first.name.c_str(), static_cast<int>(first_values_.size()),
                          first_values_.data(), nullptr, nullptr, 0) == 1 &&
      PQsendQueryPrepared(conn_, second.name.c_str(), static_cast<int>(values_.size()),
                          values_.data(), nullptr, nullptr, 0) == 1 &&
      PQpipelineSync(conn_) == 1;
  if (!sent) {
    // What was sent cannot be told apart from what was not: the connection serves no more.
    shutdown(PQsocket(conn_), SHUT_RDWR);
    dropped_ = true;
    throw EDatabaseError("The connection to the database was lost: " +
                         CleanMessage(PQerrorMessage(conn_)));
  }
  // Each statement's results end with a null; the sync's own result closes the answer.
  const auto until = std::chrono::steady_clock::now() + answer_limit_;
  // Held here until both are read, so that a throw in between leaks neither.
  Result got[] = {Result(nullptr, &PQclear), Result(nullptr, &PQclear)};
  size_t at = 0;
  for (;;) {
    AwaitReadable(until);
    PGresult* r = PQgetResult(conn_);
    if (!r) {
      if (PQstatus(conn_) == CONNECTION_BAD || ++at > 2) break;
      continue;
    }
    if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      break;
    }
    if (at < 2 && !got[at]) {
      got[at].reset(r);
    } else {
      PQclear(r);
    }
    if (PQstatus(conn_) == CONNECTION_BAD) break;
  }
  PQexitPipelineMode(conn_);
  first_res = got[0].release();
  second_res = got[1].release();
  return true;
}

int64_t PgStatements::RunAfter(std::string_view first, const SqlParams& first_params,
                               const std::function<void(const SqlRow&)>& first_rows,
                               const std::function<void()>& first_end, std::string_view sql,
                               const SqlParams& params,
                               const std::function<void(const SqlRow&)>* on_row,
                               const SqlColumnTypes* types, std::vector<SqlColumn>* columns_out) {
  const auto one_then_other = [&] {
    Run(first, first_params, &first_rows, nullptr, nullptr);
    first_end();
    return Run(sql, params, on_row, types, columns_out);
  };
  Kept(first);
  const Statement& s = Kept(sql);
  // Keeping `sql` may have emptied the cache: `first` looked up again.
  Statement* fs = cache_.Find(first);
  if (!fs || s.name.empty() || fs == &s) return one_then_other();
  // Being one statement, `first` is prepared even without parameters: the server then
  // parses and plans it once, not with every call.
  if (fs->name.empty()) PrepareOne(first, *fs);
  Bind(*fs, first_params, first_texts_, first_values_);
  Bind(s, params, texts_, values_);
  PGresult* first_raw = nullptr;
  PGresult* second_raw = nullptr;
  if (!SendPair(*fs, s, first_raw, second_raw)) return one_then_other();
  const Result first_res(first_raw, &PQclear);
  Result second_res(second_raw, &PQclear);
  if (!Succeeded(first_res.get())) {
    if (first_res && Stale(first_res.get()) && PQtransactionStatus(conn_) == PQTRANS_IDLE) {
      // Nothing of either ran: each again on its own, which prepares afresh.
      return one_then_other();
    }
    Fail(first_res.get(), first);
  }
  Deliver(first_res.get(), first_rows, nullptr, nullptr);
  first_end();
  if (!Succeeded(second_res.get()) && second_res && Stale(second_res.get()) &&
      PQtransactionStatus(conn_) == PQTRANS_IDLE) {
    return Run(sql, params, on_row, types, columns_out);
  }
  if (!Succeeded(second_res.get())) Fail(second_res.get(), sql);
  return Outcome(second_res.get(), on_row, types, columns_out);
}

}  // namespace platform
