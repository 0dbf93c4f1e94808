/*
 * Answers the planning calls by reading the database and computing hours, percentages and totals
 * in C++, so both back ends give the same figures and order. A typical read turns the date into
 * its planning month, collects rows through callbacks, works out the hours from holidays and
 * absences, passes the packet through `stored_.Serve` and widens its text fields. Two thread-local
 * variables steer how connections are taken: one forbids waiting, the other points to the read
 * scope of the call in progress, which a write must leave first. The last methods sort database
 * errors into time-outs and lack of space, and hold the checks that the write path runs.
 */
#include "server/planning_service.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <tuple>

#include "planning/percent.h"
#include "planning/planning_date.h"
#include "protocol/result_columns.h"
#include "server/absence_import.h"
#include "server/calendar.h"
#include "server/capacity.h"
#include "server/messages.h"
#include "server/name_order.h"
#include "server/plan_applier.h"
#include "server/service_errors.h"
#include "server/statements.h"

namespace server {

using platform::DataPacket;
using platform::FieldDef;
using platform::FieldType;
using platform::Row;
using platform::SqlRow;
using platform::TDateTime;
using platform::Variant;

namespace {

// Built once, on first use, and shared by PlanOper and GetVd_PlanOper, so the two answers cannot
// drift apart in their columns. Rows must be pushed in this column order.
const std::vector<FieldDef>& PlanOperFields() {
  static const std::vector<FieldDef> fields = protocol::ResultFields(protocol::kPlanOperColumns);
  return fields;
}

// Where each column of the operator plan comes from: the plan row is named by operator,
// month and process.
const std::vector<ColumnSource>& PlanOperSources() {
  // Entries match the answer's columns by position, and the numbers are the columns of the same
  // row that form the key: {1, 6, 2} is operator, month, process. The seventh column, the month,
  // has no source of its own. Changing the column order means changing these indexes too.
  static const std::vector<ColumnSource> sources = {
      {"PROCESSO", "CDARVPROCESS", {2}},
      {"PLANOPER", "CDOPERADOR", {1, 6, 2}},
      {"PLANOPER", "CDPROCESSO", {1, 6, 2}},
      {"PROCESSO", "NMPROCESSO", {2}},
      {"PLANOPER", "VRPERCTEMPOEST", {1, 6, 2}},
      {"PLANOPER", "CDEQUIPETRAB", {1, 6, 2}},
      {},
  };
  return sources;
}

// The first ten characters of the ISO text are its date part, as in "2024-03-15"; any time after
// it is cut off.
std::string MonthText(TDateTime month) { return platform::ToIsoText(month).substr(0, 10); }

// The cell is passed on as it came, without conversion to text; a null cell becomes a default
// Variant.
Variant TextOrNull(const SqlRow& r, size_t i) { return r[i].IsNull() ? Variant() : r[i]; }

// A null counts as empty text, so in SortByName it compares equal to an empty name and ahead of
// longer keys.
std::string TextOf(const Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }

// Sorts `rows` by the name in `name_column` in Portuguese order (NameKey, made once a
// row), rows of equal names by the texts of `then` in turn (byte order: codes).
void SortByName(std::vector<Row>& rows, size_t name_column, std::initializer_list<size_t> then) {
  // Holds the row beside its keys, so the sort compares ready-made keys and does not compute
  // NameKey again at each comparison.
  struct Keyed {
    std::string name;
    std::vector<std::string> rest;
    Row row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (Row& r : rows) {
    // The keys must be taken before the row is moved below; afterwards `r` no longer holds its
    // cells.
    Keyed k{NameKey(TextOf(r[name_column])), {}, {}};
    for (size_t c : then) k.rest.push_back(TextOf(r[c]));
    k.row = std::move(r);
    keyed.push_back(std::move(k));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // Compares the name first, then the vector of texts element by element, so the columns in
    // `then` decide in the order they were given.
    return std::tie(a.name, a.rest) < std::tie(b.name, b.rest);
  });
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = std::move(keyed[i].row);
}

// Plan rows of an operator-month, optionally of one tree code, in tree-code order.
// Sorting here keeps the order the same on both back ends, whatever their collation.
void ReadPlanRows(platform::Database& db, const std::string& op, TDateTime month,
                  const std::string* tree_code, DataPacket& packet) {
  // The inner join leaves out a plan row whose process is not in PROCESSO, and puts the tree code
  // in column 0, which the sort below relies on.
  std::string sql =
      "SELECT P.CDARVPROCESS, PO.CDOPERADOR, PO.CDPROCESSO, P.NMPROCESSO, PO.VRPERCTEMPOEST, "
      "PO.CDEQUIPETRAB, PO.DTPLAMESEQUIPE FROM PLANOPER PO "
      "JOIN PROCESSO P ON P.CDPROCESSO = PO.CDPROCESSO "
      "WHERE PO.CDOPERADOR = :OP AND PO.DTPLAMESEQUIPE = :M";
  platform::SqlParams params{{"OP", op}, {"M", month}};
  // A null pointer means all tree codes, while an empty string is a real filter. The parameter is
  // set only together with its condition, so the statement and its parameters stay matched.
  if (tree_code) {
    sql += " AND P.CDARVPROCESS = :ARV";
    params.Set("ARV", *tree_code);
  }
  db.Query(sql, params,
           [&](const SqlRow& r) {
             packet.rows.push_back({TextOrNull(r, 0), TextOrNull(r, 1), TextOrNull(r, 2),
                                    TextOrNull(r, 3), Variant(r.Float(4)), TextOrNull(r, 5),
                                    Variant(platform::DateOf(r.Date(6)))});
           },
           {{"VRPERCTEMPOEST", FieldType::Float}, {"DTPLAMESEQUIPE", FieldType::DateTime}});
  std::stable_sort(packet.rows.begin(), packet.rows.end(),
                   [](const Row& a, const Row& b) { return a[0].AsString() < b[0].AsString(); });
}

}  // namespace

// SQLite gets one writer. Elsewhere one connection is held back for readers, with at least one
// writer left: a pool of 5 allows 4 writers, and a pool of 1 still allows 1. WriterTurn waits on
// this limit.
PlanningService::PlanningService(DatabasePool& pool, Clock today,
                                 std::chrono::microseconds slow_commit)
    : pool_(pool),
      today_(std::move(today)),
      max_writers_(pool.Dialect() == platform::SqlDialect::SQLite ? 1
                                                                  : std::max(1, pool.Size() - 1)),
      slow_commit_us_(slow_commit.count()),
      now_s_([] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
      }) {}

namespace {
// Kept per thread, so a network loop that must not block does not change how worker threads borrow
// their connections.
thread_local bool without_waiting = false;
}  // namespace

PlanningService::WithoutWaiting::WithoutWaiting() { without_waiting = true; }
// Clears the flag instead of restoring an earlier value, so these objects must not be nested on
// one thread: the end of the inner one would let the outer one's code wait.
PlanningService::WithoutWaiting::~WithoutWaiting() { without_waiting = false; }
bool PlanningService::MayWait() { return !without_waiting; }

// The innermost scope of this thread. Scopes form a stack through `outer_`, so they must end on
// the thread that opened them, in reverse order.
thread_local PlanningService::CallScope* call_scope = nullptr;

PlanningService::CallScope::CallScope(PlanningService& s) : s_(s), outer_(call_scope) {
  call_scope = this;
}

PlanningService::CallScope::~CallScope() {
  call_scope = outer_;
  // A check no statement carried goes no further than this call.
  if (lease_) (*lease_)->DropQueued();
  lease_.reset();  // rolls the read transaction back: it wrote nothing
}

// Gives null when there is no scope, when the innermost one belongs to another service object, or
// when LeaveCallScope has already ended its use. A caller then has to borrow a connection of its
// own.
PlanningService::CallScope* PlanningService::ScopeHere() {
  CallScope* scope = call_scope;
  return scope && &scope->s_ == this && !scope->left_ ? scope : nullptr;
}

void PlanningService::LeaveCallScope() {
  if (CallScope* scope = ScopeHere()) {
    // Work still queued on the connection is run before the lease goes, so a failure in it stops
    // the write here. The destructor does the opposite and drops it, since by then nothing depends
    // on its outcome.
    if (scope->lease_ && (*scope->lease_)->HasQueued()) {
      OnDatabase(*scope->lease_, [](DatabasePool::Lease& db) {
        db->RunQueued();
        return 0;
      });
    }
    // Gives the connection back before the write looks for one; otherwise a call would hold one
    // while waiting for another, and a small pool could run out. Marking the scope as left keeps
    // later steps of the same call from using it again.
    scope->lease_.reset();
    scope->left_ = true;
  }
}

DatabasePool::Lease PlanningService::Borrow(
    std::optional<std::chrono::steady_clock::time_point> deadline) {
  // The deadline matters only on this path. A thread that may not wait either gets a free
  // connection at once or leaves by MustWait, before any statement has run on it.
  if (!without_waiting) return pool_.Acquire(deadline);
  // A PostgreSQL statement waits for the network, however short.
  if (pool_.Dialect() != platform::SqlDialect::SQLite) throw MustWait();
  auto lease = pool_.TryAcquire();
  if (!lease) throw MustWait();
  return std::move(*lease);
}

// Unlike Borrow, this does not ask for the dialect: SetPlanOperWithoutWaiting turns away
// everything but SQLite before it starts its write.
DatabasePool::Lease PlanningService::BorrowWriter(std::chrono::steady_clock::time_point deadline) {
  if (!without_waiting) return pool_.AcquireWriter(deadline);
  auto lease = pool_.TryAcquireWriter();
  if (!lease) throw MustWait();
  return std::move(*lease);
}

DataPacket PlanningService::GetDataAtual() {
  // Uses the clock given to the constructor, not the system's directly, and drops the time of day.
  // No database is touched.
  const TDateTime today = platform::DateOf(today_());
  int y = 0, m = 0, d = 0;
  platform::DecodeDate(today, y, m, d);
  char mes[8], ano[8];
  // Month and year go out as zero-padded text: 5 March 2024 gives "03" and "2024", beside the date
  // itself.
  std::snprintf(mes, sizeof mes, "%02d", m);
  std::snprintf(ano, sizeof ano, "%04d", y);
  DataPacket p;
  p.fields = protocol::ResultFields(protocol::kDataAtualColumns);
  p.rows.push_back({Variant(mes), Variant(ano), Variant(today)});
  return p;
}

DataPacket PlanningService::GetDiasUteis(TDateTime date) {
  return WithDatabase([&](DatabasePool::Lease& db) { return DiasUteis(db, date); });
}

// Works on a lease the caller already holds, while GetDiasUteis obtains one first. The other pairs
// of a Get method and its namesake are split the same way.
DataPacket PlanningService::DiasUteis(DatabasePool::Lease& db, TDateTime date) {
  DataPacket p;
  p.fields = protocol::ResultFields(protocol::kDiasUteisColumns);
  for (TDateTime d : WorkingDays(*db, date)) p.rows.push_back({Variant(d)});
  return p;
}

DataPacket PlanningService::GetTempPlanOper(const std::string& team, TDateTime date) {
  return WithDatabase([&](DatabasePool::Lease& db) { return TempPlanOper(db, team, date); });
}

DataPacket PlanningService::TempPlanOper(DatabasePool::Lease& db, const std::string& team,
                                         TDateTime date) {
  const TDateTime month = planning::PlanningDateOf(date);
  TeamMonth away;
  // This read must finish before the operators are read: their hours depend on the complete list
  // of holidays and absences gathered in `away`.
  db->Query(
      statements::TeamCapacity(),
      {{"T", team}, {"M", month}, {"N", planning::NextPlanningDate(date)}},
      [&](const SqlRow& r) { away.Add(r); }, TeamMonthColumns());
  const std::vector<TDateTime> days = WorkingDays(date, away.holidays);
  DataPacket p;
  p.fields = protocol::ResultFields(protocol::kTempPlanOperColumns);
  db->Query("SELECT CDOPERADOR, NMOPERADOR, VRHORASDIA FROM OPERADOR WHERE CDEQUIPETRAB = :T",
            {{"T", team}},
            [&](const SqlRow& r) {
              p.rows.push_back({TextOrNull(r, 0), TextOrNull(r, 1),
                                Variant(away.Hours(r.Text(0), r.Float(2), days))});
            },
            {{"VRHORASDIA", FieldType::Float}});
  static const ColumnSource sources[] = {{"OPERADOR", "CDOPERADOR", {0}},
                                         {"OPERADOR", "NMOPERADOR", {0}},
                                         {"OPERADOR", "VRHORASDIA", {0}}};
  stored_.Serve(p, sources, {});
  // Cleaned first: names are compared as they will be served.
  SortByName(p.rows, 1, {0});
  platform::WidenTextFields(p);
  return p;
}

DataPacket PlanningService::GetPlanEquip(const std::string& team, TDateTime date) {
  return WithDatabase([&](DatabasePool::Lease& db) { return PlanEquip(db, team, date); });
}

namespace {

// A process's line of the team plan: its planned sum (percentages times hours a day)
// and its worked hours.
struct ProcessLine {
  std::string code, name, tree;
  double planned = 0, realized = 0;
};

// The team's process lines of the month (a process planned and worked comes as two)
// and the month's holidays, as statements::PlanEquip reads them.
std::vector<ProcessLine> ReadProcessLines(platform::Database& db, const platform::SqlParams& params,
                                          std::vector<TDateTime>& holidays) {
  std::vector<ProcessLine> lines;
  db.Query(statements::PlanEquip(db.Dialect()), params,
           [&](const SqlRow& r) {
             // The statement returns two kinds of row. One without a process code is a holiday,
             // with its date in column 5; it goes to `holidays` and makes no line.
             if (r[0].IsNull()) {
               holidays.push_back(r.Date(5));
               return;
             }
             // A line has a planned or a worked sum, and the missing one counts as zero, so
             // MergeByProcess can simply add the two.
             lines.push_back({r.Text(0), r.Text(1), r.Text(2), r[3].IsNull() ? 0.0 : r.Float(3),
                              r[4].IsNull() ? 0.0 : r.Float(4)});
           },
           {{"VRESTIMADO", FieldType::Float},
            {"VRREALIZADO", FieldType::Float},
            {"DTFERIADO", FieldType::DateTime}});
  return lines;
}

// The absences and dated schedules of the team's month, with the plan lines of the
// operators they concern (read only when there is anyone away).
TeamMonth ReadTeamAway(platform::Database& db, const platform::SqlParams& team_month) {
  TeamMonth away;
  db.Query(
      statements::kCapacityAway, team_month, [&](const SqlRow& r) { away.Add(r); },
      TeamMonthColumns());
  if (!away.away.empty()) {
    db.Query(
        statements::CapacityPlans(), team_month, [&](const SqlRow& r) { away.Add(r); },
        TeamMonthColumns());
  }
  return away;
}

// In tree-code order, one line a process: its planned and its worked line, side by
// side once sorted, summed into one.
void MergeByProcess(std::vector<ProcessLine>& lines) {
  // Sorting by tree code and then code puts the lines of one process next to each other, provided
  // they carry the same tree code. The merge below compares neighbours only.
  std::sort(lines.begin(), lines.end(), [](const ProcessLine& a, const ProcessLine& b) {
    return std::tie(a.tree, a.code) < std::tie(b.tree, b.code);
  });
  // `kept` counts the finished lines at the front of the vector. With lines A, A, B: the first A
  // stays, the second is added to it, B moves to slot 1, and the vector is cut to 2.
  size_t kept = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (kept > 0 && lines[kept - 1].code == lines[i].code) {
      lines[kept - 1].planned += lines[i].planned;
      lines[kept - 1].realized += lines[i].realized;
    } else if (kept != i) {
      // Reached only when earlier lines were merged. When `kept` equals `i` the line is already in
      // place, and the last branch avoids moving it onto itself.
      lines[kept++] = std::move(lines[i]);
    } else {
      ++kept;
    }
  }
  lines.resize(kept);
}

// The answer's rows: each planned sum over the month's `days` working days, plus what
// absences and dated schedules change of it (`away_hours`, by process).
DataPacket TeamPlanPacket(std::vector<ProcessLine>& lines, double days,
                          const std::map<std::string, double>& away_hours) {
  DataPacket p;
  p.fields = protocol::ResultFields(protocol::kPlanEquipColumns);
  for (ProcessLine& line : lines) {
    // `planned` holds percentages times hours a day. One operator at 50 percent of 8 hours gives
    // 400, and over 21 working days that is 400 / 100 * 21 = 84 hours.
    double planned = line.planned / 100.0 * days;
    // The lookup needs the code, so it must come before the move into the packet. Only processes
    // that have a line are adjusted; an entry of `away_hours` without one adds no row.
    if (const auto it = away_hours.find(line.code); it != away_hours.end()) {
      planned += it->second;
    }
    p.rows.push_back({Variant(std::move(line.code)), Variant(std::move(line.name)),
                      Variant(planned), Variant(line.realized)});
  }
  return p;
}

}  // namespace

DataPacket PlanningService::PlanEquip(DatabasePool::Lease& db, const std::string& team,
                                      TDateTime date) {
  const TDateTime month = planning::PlanningDateOf(date);
  const platform::SqlParams team_month{
      {"T", team}, {"M", month}, {"N", planning::NextPlanningDate(date)}};
  std::vector<TDateTime> holidays;
  // Also fills `holidays`, so it has to run before the working days are counted.
  std::vector<ProcessLine> lines = ReadProcessLines(*db, team_month, holidays);
  const TeamMonth away = ReadTeamAway(*db, team_month);
  const std::vector<TDateTime> working_days = WorkingDays(date, holidays);
  MergeByProcess(lines);
  DataPacket p = TeamPlanPacket(lines, static_cast<double>(working_days.size()),
                                away.AwayHours(month, working_days));
  // A sum of bad values (or one that overflowed) is empty for its process alone.
  const bool sqlite = db->Dialect() == platform::SqlDialect::SQLite;
  // The planned sum is read from a summary on SQLite and computed from the plan on the other back
  // end, so the source named for it follows the dialect. The entries marked true depend on team
  // and month, which the answer's columns do not carry; that is why both are passed to Serve as
  // text.
  const ColumnSource sources[] = {
      {"PROCESSO", "CDPROCESSO", {0}},
      {"PROCESSO", "NMPROCESSO", {0}},
      {sqlite ? "RESUMOPLANO" : "PLANOPER, OPERADOR",
       sqlite ? "VRPLANEJADO" : "SUM(VRPERCTEMPOEST * VRHORASDIA)",
       {0},
       true},
      {"RESUMOEQUIPE", "VRREALIZADO", {0}, true},
  };
  stored_.Serve(p, sources, team + ", " + MonthText(month));
  platform::WidenTextFields(p);
  return p;
}

DataPacket PlanningService::GetPlanOper(const std::string& op, TDateTime date) {
  return WithDatabase([&](DatabasePool::Lease& db) { return PlanOper(db, op, date); });
}

DataPacket PlanningService::PlanOper(DatabasePool::Lease& db, const std::string& op,
                                     TDateTime date) {
  const TDateTime month = planning::PlanningDateOf(date);
  DataPacket p;
  p.fields = PlanOperFields();
  // The operator and its rows in one statement: the call the screen makes most.
  std::optional<Variant> team;
  db->Query(statements::kPlanOper, {{"OP", op}, {"M", month}},
            [&](const SqlRow& r) {
              // Set by any row at all, so an unset `team` means the operator does not exist, while
              // a set but null one means an operator without a team.
              team = TextOrNull(r, 0);
              if (r[2].IsNull()) return;  // the operator has no row this month
              // A missing tree code becomes empty text here because the sort below reads this
              // column as text.
              p.rows.push_back({r[1].IsNull() ? Variant("") : r[1], TextOrNull(r, 2),
                                TextOrNull(r, 3), TextOrNull(r, 4), Variant(r.Float(5)),
                                TextOrNull(r, 6), Variant(platform::DateOf(r.Date(7)))});
            },
            {{"VRPERCTEMPOEST", FieldType::Float}, {"DTPLAMESEQUIPE", FieldType::DateTime}});
  if (!team) return p;  // no such operator: nothing to plan
  std::stable_sort(p.rows.begin(), p.rows.end(),
                   [](const Row& a, const Row& b) { return a[0].AsString() < b[0].AsString(); });
  std::vector<double> percents;
  for (const Row& r : p.rows) percents.push_back(r[4].AsDouble());
  // What remains of the month after the planned rows. If the full month is 100, rows of 40 and 35
  // leave 25; a month without rows leaves it whole, and one planned to the full or beyond gets no
  // extra row.
  const int64_t free = planning::kMonthPercent - WholeSum(percents);
  if (free > 0) {
    // Added after the sort, so it stays last although its empty tree code would have sorted it
    // first. It is not a stored row: its label and code are the protocol's placeholders.
    p.rows.push_back({Variant(""), Variant(op), Variant(protocol::kPlaceholderCode),
                      Variant(protocol::kPlaceholderLabel), Variant(static_cast<double>(free)),
                      *team, Variant(month)});
  }
  stored_.Serve(p, PlanOperSources(), {});
  platform::WidenTextFields(p);
  return p;
}

DataPacket PlanningService::GetVd_PlanOper(const std::string& op, TDateTime date,
                                           const std::string& tree_code) {
  return WithDatabase([&](DatabasePool::Lease& db) {
    DataPacket p;
    p.fields = PlanOperFields();
    // Returns the stored rows of one tree code alone. Unlike PlanOper it adds no placeholder for
    // the free percentage, and an unknown operator gives an empty packet.
    ReadPlanRows(*db, op, planning::PlanningDateOf(date), &tree_code, p);
    stored_.Serve(p, PlanOperSources(), {});
    platform::WidenTextFields(p);
    return p;
  });
}

DataPacket PlanningService::GetPlanEquipOper(const std::string& team, TDateTime date) {
  return WithDatabase([&](DatabasePool::Lease& db) {
    const TDateTime month = planning::PlanningDateOf(date);
    // The operators' hours as GetTempPlanOper gives them.
    TeamMonth away;
    db->Query(
        statements::TeamCapacity(),
        {{"T", team}, {"M", month}, {"N", planning::NextPlanningDate(date)}},
        [&](const SqlRow& r) { away.Add(r); }, TeamMonthColumns());
    const std::vector<TDateTime> days = WorkingDays(date, away.holidays);
    DataPacket p;
    p.fields = protocol::ResultFields(protocol::kPlanEquipOperColumns);
    // The whole team in one statement: the export and the month copy read it at once.
    db->Query(
        statements::kPlanEquipOper, {{"T", team}, {"M", month}},
        [&](const SqlRow& r) {
          // An operator without plan lines still gets a row, with null process columns. On a real
          // line a missing tree code becomes empty text instead, so a client can tell the two
          // apart.
          const bool line = !r[3].IsNull();
          p.rows.push_back({TextOrNull(r, 0), TextOrNull(r, 1),
                            Variant(away.Hours(r.Text(0), r.Float(2), days)), TextOrNull(r, 3),
                            line && r[4].IsNull() ? Variant("") : TextOrNull(r, 4),
                            TextOrNull(r, 5), line ? Variant(r.Float(6)) : Variant()});
        },
        {{"VRHORASDIA", FieldType::Float}, {"VRPERCTEMPOEST", FieldType::Float}});
    static const ColumnSource sources[] = {
        {"OPERADOR", "CDOPERADOR", {0}},
        {"OPERADOR", "NMOPERADOR", {0}},
        {"OPERADOR", "VRHORASDIA", {0}},
        {"PLANOPER", "CDPROCESSO", {0, 3}, true},
        {"PROCESSO", "CDARVPROCESS", {3}},
        {"PROCESSO", "NMPROCESSO", {3}},
        {"PLANOPER", "VRPERCTEMPOEST", {0, 3}, true},
    };
    stored_.Serve(p, sources, MonthText(month));
    // Operator code and then tree code break ties, so two operators of the same name keep their
    // lines apart and each one's lines come in tree order.
    SortByName(p.rows, 1, {0, 4});
    platform::WidenTextFields(p);
    return p;
  });
}

DataPacket PlanningService::GetHistPlanEquip(const std::string& team, TDateTime date,
                                             const std::string& op, const std::string& process,
                                             const std::string& after) {
  // The page size is stated both in the class and beside the SQL statement; the build stops if one
  // is changed without the other.
  static_assert(kHistoryPage == statements::kPlanHistoryPage);
  // An empty `after` leaves the largest 64-bit number as the bound, so the first page needs no
  // statement of its own.
  int64_t before = std::numeric_limits<int64_t>::max();
  if (!after.empty()) {
    const auto [end, ec] = std::from_chars(after.data(), after.data() + after.size(), before);
    // The whole text must be a number from 1 up. "12x" stops before the end, "0" and "-3" are too
    // small, and a number beyond 64 bits sets `ec`; all are refused before a connection is taken.
    if (ec != std::errc() || end != after.data() + after.size() || before < 1) {
      throw ServiceRefusal(messages::kBadHistoryPage);
    }
  }
  return WithDatabase([&](DatabasePool::Lease& db) {
    DataPacket p;
    p.fields = protocol::ResultFields(protocol::kHistPlanEquipColumns);
    // An empty operator or process sets its ANY flag to 1 and a given one sets it to 0, so one
    // statement text serves every combination of filters.
    db->Query(statements::kPlanHistory,
              {{"T", team},
               {"M", planning::PlanningDateOf(date)},
               {"AFTER", before},
               {"ANYOP", op.empty() ? 1 : 0},
               {"OP", op},
               {"ANYP", process.empty() ? 1 : 0},
               {"P", process}},
              [&](const SqlRow& r) {
                Row row;
                row.reserve(12);
                row.emplace_back(r.Integer(0));
                for (size_t i = 1; i < 10; ++i) row.push_back(TextOrNull(r, i));
                for (size_t i = 10; i < 12; ++i) {
                  // The percentages keep their nulls: an insert has none before and a delete none
                  // after, and a zero here would read as a stored 0 percent.
                  row.push_back(r[i].IsNull() ? Variant() : Variant(r.Float(i)));
                }
                p.rows.push_back(std::move(row));
              },
              {{"NRPLANHIST", FieldType::Integer},
               {"VRPERCANTES", FieldType::Float},
               {"VRPERCDEPOIS", FieldType::Float}});
    platform::WidenTextFields(p);
    return p;
  });
}

DataPacket PlanningService::GetAusenciaOper(const std::string& op, TDateTime date) {
  return WithDatabase([&](DatabasePool::Lease& db) {
    DataPacket p;
    p.fields = protocol::ResultFields(protocol::kAusenciaOperColumns);
    TeamMonth month;
    std::optional<double> base;
    db->Query(
        statements::kOperatorMonth,
        {{"OP", op},
         {"M", planning::PlanningDateOf(date)},
         {"N", planning::NextPlanningDate(date)}},
        [&](const SqlRow& r) {
          // The row marked "O" is the operator's own and gives the base hours; the others feed the
          // month. Null hours count as 0 but still set `base`, so the operator is not taken for a
          // missing one.
          if (r.Text(0) == "O") {
            base = r[6].IsNull() ? 0.0 : r.Float(6);
          } else {
            month.Add(r);
          }
        },
        TeamMonthColumns());
    if (!base) return p;  // no such operator
    const OperatorAway& away = month.away[op];
    const planning::MonthHours hours = planning::AvailableHours(
        WorkingDays(date, month.holidays), *base, away.schedules, away.absences);
    // `absent_by_absence` runs parallel to `away.absences`, so the rows are built by index first
    // and only the finished rows are sorted.
    for (size_t i = 0; i < away.absences.size(); ++i) {
      const planning::Absence& a = away.absences[i];
      const planning::AbsenceKindInfo& kind = planning::KindInfo(a.kind);
      p.rows.push_back({Variant(platform::DateOf(a.first)), Variant(platform::DateOf(a.last)),
                        Variant(std::string(kind.code)), Variant(std::string(kind.label)),
                        a.hours_a_day ? Variant(*a.hours_a_day) : Variant(),
                        Variant(hours.absent_by_absence[i])});
    }
    std::stable_sort(p.rows.begin(), p.rows.end(), [](const Row& x, const Row& y) {
      return std::make_tuple(x[0].AsDateTime(), x[1].AsDateTime(), TextOf(x[2])) <
             std::make_tuple(y[0].AsDateTime(), y[1].AsDateTime(), TextOf(y[2]));
    });
    return p;
  });
}

DataPacket PlanningService::SetAusencias(const std::string& file, const Caller& caller) {
  // The role is asked only of a signed-in caller, as with the team check in SetPlanOper.
  if (caller.signed_in && caller.role != Role::kAdministrator) {
    throw ServiceRefusal(messages::kAbsencesAdminOnly);
  }
  // A write takes a connection of its own, not the call's read transaction.
  LeaveCallScope();
  // An import reads a whole file: a worker runs it, never a network loop.
  if (!MayWait()) throw MustWait();
  CheckStore();
  // One deadline covers both the writer's turn and the connection, so time spent waiting for the
  // first is taken from the second.
  const auto deadline = std::chrono::steady_clock::now() + pool_.Options().busy_timeout;
  WriterTurn turn(*this, deadline);
  const AbsenceImport report =
      WithDatabase([&](DatabasePool::Lease& db) { return ImportAbsences(*db, file); }, deadline);
  // A single refused entry turns the answer into a refusal that carries the report; the counts are
  // returned only when nothing was refused.
  if (!report.refused.empty()) throw ServiceRefusal(ImportReportText(report));
  DataPacket p;
  p.fields = protocol::ResultFields(protocol::kSetAusenciasColumns);
  p.rows.push_back({Variant(static_cast<int64_t>(report.added)),
                    Variant(static_cast<int64_t>(report.changed)),
                    Variant(static_cast<int64_t>(report.unchanged))});
  return p;
}

// Returns the message for a time-out, or null when the error is of another kind. The error text is
// tried first because it names the wait that ended; the time taken is the fallback.
const char* PlanningService::TimedOut(std::string_view error,
                                      std::chrono::steady_clock::duration took) const {
  if (error.find("database is locked") != std::string_view::npos ||
      error.find("lock timeout") != std::string_view::npos) {
    return messages::kBusy;
  }
  if (error.find("statement timeout") != std::string_view::npos) return messages::kTooSlow;
  const auto margin = std::chrono::milliseconds(50);
  const PoolOptions& o = pool_.Options();
  // The margin allows for an error that comes slightly early: with a limit of 5000 ms, anything
  // from 4950 ms counts. A limit of zero is skipped, since any duration would pass the comparison
  // against it.
  if (o.statement_timeout.count() > 0 && took >= o.statement_timeout - margin) {
    return messages::kTooSlow;
  }
  if (o.busy_timeout.count() > 0 && took >= o.busy_timeout - margin) return messages::kBusy;
  return nullptr;
}

bool PlanningService::NoSpace(std::string_view error) {
  // The verbose PostgreSQL text starts "ERROR:  53100: ..."; the code is what counts,
  // whatever the server's language.
  return error.find("database or disk is full") != std::string_view::npos ||
         error.find("53100:") != std::string_view::npos;
}

void PlanningService::NoteNoSpace(std::string_view error) {
  {
    // The text is stored before the flag is raised, so a reader that sees the flag in Degraded
    // finds the reason already there. CommitWrite lowers the flag at the next successful commit.
    std::lock_guard lock(no_space_mutex_);
    no_space_why_ = "the last write failed for lack of disk space (none committed since): " +
                    std::string(error.substr(0, 300));
  }
  no_space_.store(true);
}

std::optional<std::string> PlanningService::Degraded() {
  // In the normal case this answers without taking the mutex; the lock is needed only to copy the
  // text while another thread may be replacing it.
  if (!no_space_.load(std::memory_order_relaxed)) return std::nullopt;
  std::lock_guard lock(no_space_mutex_);
  return no_space_why_;
}

void PlanningService::CheckChangeCount(size_t changes) {
  // Exactly kMaxChanges is accepted. WriteInBatch limits a shared transaction by the same number,
  // so a packet that passed here fits into a batch by itself.
  if (changes > kMaxChanges) {
    throw BadArguments("Change packet has " + std::to_string(changes) + " changes; at most " +
                       std::to_string(kMaxChanges) + " are accepted in one call");
  }
}

void PlanningService::CheckStore() {
  // CommitWrite calls this with the transaction still open, so the exception leaves before the
  // commit. In a shared batch it strikes after the last packet, and every writer still in that
  // transaction receives it.
  if (auto problem = pool_.StoreProblem()) {
    throw ServiceUnavailable(messages::kDatabaseGone, *problem);
  }
}

}  // namespace server
