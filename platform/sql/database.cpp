#include "platform/sql/database.h"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <sqlite3.h>
#include <strings.h>

#include <cmath>
#include <ctime>
#include <iterator>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/core/text_case.h"
#include "platform/core/utf8.h"
#include "platform/sql/database_url.h"
#include "platform/sql/sql_text.h"
#include "platform/sql/sql_values.h"
#include "platform/sql/sqlite_statements.h"

namespace platform {
namespace {

// One bound value; SOCI keeps references to these while the statement runs.
struct Bound {
  enum class Kind { Text, Integer, Number } kind = Kind::Text;
  std::string text;
  long long integer = 0;
  double number = 0;
  soci::indicator ind = soci::i_ok;
};

Bound ToBound(const std::string& name, const Variant& v) {
  Bound b;
  switch (v.type()) {
    case Variant::Type::Null:
      b.ind = soci::i_null;
      break;
    case Variant::Type::Boolean:
      b.kind = Bound::Kind::Integer;
      b.integer = v.AsBool() ? 1 : 0;
      break;
    case Variant::Type::Integer:
      b.kind = Bound::Kind::Integer;
      b.integer = v.AsInt64();
      break;
    case Variant::Type::Double:
      b.kind = Bound::Kind::Number;
      b.number = v.AsDouble();
      break;
    case Variant::Type::String:
      b.text = v.AsString();
      break;
    case Variant::Type::DateTime:
      b.text = sql_values::DateText(v.AsDateTime());
      break;
    default:
      throw EDatabaseError("Parameter :" + name + " holds a value that cannot be bound");
  }
  return b;
}

TDateTime FromTm(const std::tm& tm) {
  TDateTime d = EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  if (tm.tm_hour != 0 || tm.tm_min != 0 || tm.tm_sec != 0) {
    d = d + EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec, 0).Value;
  }
  return d;
}

// Reads column `i` of the current SOCI row as a Variant of the wanted type.
Variant ReadValue(const soci::row& r, size_t i, FieldType want, const std::string& column) {
  if (r.get_indicator(i) == soci::i_null) return Variant();
  switch (r.get_properties(i).get_data_type()) {
    case soci::dt_string:
    case soci::dt_xml:
      return sql_values::FromText(r.get<std::string>(i), want, column);
    case soci::dt_double: {
      double d = r.get<double>(i);
      if (want == FieldType::Integer && std::trunc(d) == d) return Variant(static_cast<int64_t>(d));
      if (want == FieldType::String) return Variant(Variant(d).DebugText());
      return Variant(d);
    }
    case soci::dt_integer: {
      int64_t v = r.get<int>(i);
      if (want == FieldType::Float) return Variant(static_cast<double>(v));
      return Variant(v);
    }
    case soci::dt_long_long: {
      int64_t v = r.get<long long>(i);
      if (want == FieldType::Float) return Variant(static_cast<double>(v));
      return Variant(v);
    }
    case soci::dt_unsigned_long_long: {
      int64_t v = static_cast<int64_t>(r.get<unsigned long long>(i));
      if (want == FieldType::Float) return Variant(static_cast<double>(v));
      return Variant(v);
    }
    case soci::dt_date:
      return Variant(FromTm(r.get<std::tm>(i)));
    case soci::dt_blob:
      break;
  }
  throw EDatabaseError("Column " + column + " has a type that cannot be read");
}

FieldType NativeType(soci::data_type t) {
  switch (t) {
    case soci::dt_double:
      return FieldType::Float;
    case soci::dt_integer:
    case soci::dt_long_long:
    case soci::dt_unsigned_long_long:
      return FieldType::Integer;
    case soci::dt_date:
      return FieldType::DateTime;
    default:
      return FieldType::String;
  }
}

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
        // SOCI declares SQLite's interface in a namespace of its own: the same handle.
        sqlite_ = std::make_unique<SqliteStatements>(reinterpret_cast<::sqlite3*>(
            static_cast<soci::sqlite3_session_backend*>(session_.get_backend())->conn_));
      } else {
        session_.open(*soci::factory_postgresql(), target.conninfo);
        // The SQLSTATE in every error text, so that a conflict is known whatever the
        // server's language, also where the driver loses the failed result.
        PQsetErrorVerbosity(PgConnection(), PQERRORS_VERBOSE);
      }
    } catch (const soci::soci_error& e) {
      throw EDatabaseError("Cannot open database " + target.safe_url + ": " + Clean(e.what()));
    }
  }

  ~SociDatabase() override {
    if (in_tx_) Rollback();
  }

  int64_t Execute(std::string_view sql, const SqlParams& params) override {
    return Run(sql, params, nullptr, nullptr);
  }

  std::vector<SqlColumn> Query(std::string_view sql, const SqlParams& params,
                               const std::function<void(const SqlRow&)>& on_row,
                               const SqlColumnTypes& types) override {
    std::vector<SqlColumn> columns;
    Run(sql, params, &on_row, &types, &columns);
    return columns;
  }

  void Begin(SqlLock lock) override {
    if (in_tx_) throw EDatabaseError("A transaction is already open");
    const char* sql =
        Dialect() == SqlDialect::SQLite && lock == SqlLock::Immediate ? "BEGIN IMMEDIATE" : "BEGIN";
    Run(sql, {}, nullptr, nullptr);
    in_tx_ = true;
  }

  void Commit() override {
    if (!in_tx_) throw EDatabaseError("No transaction is open");
    try {
      Run("COMMIT", {}, nullptr, nullptr);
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
      if (sqlite_) {
        sqlite_->Run("ROLLBACK", {}, nullptr, nullptr, nullptr);
        return;
      }
      session_ << "ROLLBACK";
    } catch (...) {
      // A failed rollback means the connection is gone; the server drops the
      // transaction itself, and Healthy() reports the loss.
      CheckConnection();
    }
  }

  bool InTransaction() const override { return in_tx_; }
  bool Healthy() const override { return !broken_; }

 private:
  // The back end's message without the connection string it sometimes repeats.
  static std::string Clean(std::string msg) {
    if (size_t p = msg.find("password="); p != std::string::npos) msg = msg.substr(0, p) + "...";
    // PostgreSQL's verbose texts name the server's source line: of no use to anyone here.
    for (size_t p; (p = msg.find("LOCATION:")) != std::string::npos;) {
      const size_t end = msg.find('\n', p);
      msg.erase(p, end == std::string::npos ? std::string::npos : end - p + 1);
    }
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    return msg;
  }

  // PostgreSQL's deadlock_detected and serialization_failure, known by their SQLSTATE
  // (the text is in the server's language), which every error text of the connection
  // carries after its severity: "ERROR:  40P01: deadlock detected".
  static bool IsConflict(std::string_view text) {
    return text.find(":  40P01:") != std::string_view::npos ||
           text.find(":  40001:") != std::string_view::npos;
  }
  static bool IsConflict(const soci::soci_error& e) {
    if (const auto* pg = dynamic_cast<const soci::postgresql_soci_error*>(&e)) {
      const std::string state = pg->sqlstate();
      if (state == "40P01" || state == "40001") return true;
    }
    return IsConflict(e.what());
  }

  PGconn* PgConnection() {
    return static_cast<soci::postgresql_session_backend*>(session_.get_backend())->conn_;
  }

  void CheckConnection() noexcept {
    if (Dialect() == SqlDialect::PostgreSQL && !session_.is_connected()) broken_ = true;
  }

  // A PostgreSQL statement: SOCI holds references into `bound`, which therefore never
  // moves or grows while it runs.
  struct Prepared {
    explicit Prepared(soci::session& s) : st(s) {}
    soci::statement st;
    std::vector<Bound> bound;
    soci::row row;
    std::vector<SqlColumn> columns;
  };
  int64_t Run(std::string_view sql, const SqlParams& params,
              const std::function<void(const SqlRow&)>* on_row, const SqlColumnTypes* types,
              std::vector<SqlColumn>* columns_out = nullptr) {
    if (sqlite_) return sqlite_->Run(sql, params, on_row, types, columns_out);
    if (broken_) throw EDatabaseError("The connection to the database was lost");
    const PositionalSql* kept = markers_.Find(sql);
    const PositionalSql& ps = kept ? *kept : markers_.Add(sql, ToPositional(sql, true));
    // SOCI runs a statement prepared with positional markers only once, so one is made
    // for each call: it goes out as one parse-bind-execute round trip.
    Prepared p(session_);
    p.bound.reserve(ps.names.size());
    for (const std::string& name : ps.names) {
      const Variant* v = params.Find(name);
      if (!v) throw EDatabaseError("Parameter :" + name + " has no value");
      p.bound.push_back(ToBound(name, *v));
    }
    bool in_callback = false;
    try {
      for (Bound& b : p.bound) {
        switch (b.kind) {
          case Bound::Kind::Text:
            p.st.exchange(soci::use(b.text, b.ind));
            break;
          case Bound::Kind::Integer:
            p.st.exchange(soci::use(b.integer, b.ind));
            break;
          case Bound::Kind::Number:
            p.st.exchange(soci::use(b.number, b.ind));
            break;
        }
      }
      if (on_row) p.st.exchange(soci::into(p.row));
      p.st.alloc();
      p.st.prepare(ps.text, soci::details::st_one_time_query);
      p.st.define_and_bind();
      if (!on_row) {
        p.st.execute(true);
        return p.st.get_affected_rows();
      }
      p.st.execute(false);
      std::vector<FieldType> wanted;
      std::vector<Variant> row_values;
      bool described = false;
      while (p.st.fetch()) {
        if (!described) {
          Describe(p, types, wanted);
          described = true;
        }
        row_values.clear();
        for (size_t i = 0; i < p.row.size(); ++i) {
          row_values.push_back(ReadValue(p.row, i, wanted[i], p.columns[i].name));
        }
        in_callback = true;
        (*on_row)(SqlRow(p.columns, row_values));
        in_callback = false;
      }
      if (!described && p.row.size() > 0) Describe(p, types, wanted);
      if (columns_out) {
        *columns_out = p.columns;
        for (size_t i = 0; i < columns_out->size() && i < wanted.size(); ++i) {
          (*columns_out)[i].type = wanted[i];
        }
      }
      return 0;
    } catch (const soci::soci_error& e) {
      CheckConnection();
      if (broken_)
        throw EDatabaseError("The connection to the database was lost: " + Clean(e.what()));
      if (IsConflict(e)) throw EDatabaseConflict(Clean(e.what()));
      throw EDatabaseError(Clean(e.what()));
    } catch (const std::bad_cast&) {
      throw EDatabaseError("Unexpected column type in result of: " + std::string(sql));
    } catch (...) {
      if (in_callback) throw;  // the caller's row handler stopped the query half-way
      // SOCI's PostgreSQL back end sometimes fails while reporting a server error
      // (and the server's text is lost); what reaches here is still a failed
      // statement, or a lost connection. The connection still holds the server's last
      // error text, SQLSTATE included, until the next statement (the failed one's own
      // clean-up among them).
      const std::string last = PQerrorMessage(PgConnection());
      CheckConnection();
      if (broken_) throw EDatabaseError("The connection to the database was lost");
      if (IsConflict(last)) throw EDatabaseConflict(Clean(last));
      throw EDatabaseError("The database refused the statement: " + std::string(sql));
    }
  }

  void Describe(Prepared& p, const SqlColumnTypes* types, std::vector<FieldType>& wanted) {
    for (size_t i = 0; i < p.row.size(); ++i) {
      const soci::column_properties& prop = p.row.get_properties(i);
      p.columns.push_back({AsciiUpperCase(prop.get_name()), NativeType(prop.get_data_type())});
    }
    sql_values::WantedTypes(p.columns, types, wanted);
  }

  int busy_timeout_ms_ = 0;  // read by BusyHandler, so it outlives the session
  soci::session session_;
  // SQLite: the statements, on the connection SOCI opened (so destroyed before it).
  std::unique_ptr<SqliteStatements> sqlite_;
  // PostgreSQL: each SQL text with its markers made positional.
  SqlTextCache<PositionalSql> markers_;
  bool in_tx_ = false;
  bool broken_ = false;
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
