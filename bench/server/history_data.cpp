#include "bench/server/history_data.h"

#include <cstdio>
#include <vector>

#include "planning/planning_date.h"
#include "server/schema.h"

namespace bench {
namespace {

constexpr int kLeaves = 64;  // 4 areas x 4 sub-areas x 4 activities
constexpr size_t kRowsPerStatement = 500;

// The width is a minimum: ("H", 4, 7) gives "H0007", while 12345 would give the longer "H12345".
std::string Numbered(const char* prefix, int width, int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%0*d", prefix, width, i);
  return buf;
}

// Many rows in one INSERT: the values are the generator's own codes and numbers, so
// they are written into the text; one statement per row would take minutes on
// PostgreSQL.
class BulkInsert {
 public:
  BulkInsert(platform::Database& db, std::string head) : db_(db), head_(std::move(head)) {}
  // Sends nothing: rows still held are lost unless Flush() was called after the last Add().
  ~BulkInsert() = default;
  void Add(const std::string& values) {
    // The first row of a batch opens the statement and later ones add a comma, as in "head VALUES
    // (1),(2)".
    sql_ += rows_ ? "," : head_ + " VALUES ";
    sql_ += "(" + values + ")";
    if (++rows_ == kRowsPerStatement) Flush();
  }
  void Flush() {
    // Keeps a last Flush() harmless when the rows came out at an exact multiple of the batch size,
    // as an INSERT without values is not valid SQL.
    if (!rows_) return;
    db_.Execute(sql_);
    sql_.clear();
    rows_ = 0;
  }

 private:
  platform::Database& db_;
  std::string head_, sql_;
  size_t rows_ = 0;
};

// Does not double apostrophes, so it fits only text without them, such as the generated codes.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string DayText(platform::TDateTime d) { return platform::ToIsoText(d).substr(0, 10); }

// A year of absences for every operator, whatever the months of plans: in each of the
// twelve months ending with today's a day off on its 10th and 11th and 2 h of training a
// day from its 20th to its 22nd, a fortnight's vacation once a year (the month after the
// operator's number says) and one planned for next month; one operator in ten works
// 6 h a day from the year's start.
long FillAbsences(platform::Database& db, platform::TDateTime today, long operators) {
  platform::SqlTransaction tx(db, platform::SqlLock::Immediate);
  BulkInsert absences(db,
                      "INSERT INTO AUSENCIA (CDOPERADOR, DTINICIO, DTFIM, TPAUSENCIA, VRHORASDIA)");
  BulkInsert schedules(db, "INSERT INTO JORNADAOPER (CDOPERADOR, DTINICIO, VRHORASDIA)");
  long n = 0;
  const auto day = [](platform::TDateTime month, int d) {
    return Quoted(DayText(month + static_cast<double>(d - 1)));
  };
  std::vector<platform::TDateTime> months;
  platform::TDateTime m = planning::PlanningDateOf(today);
  for (int i = 0; i < 12; ++i) {
    months.push_back(m);
    m = planning::PlanningDateOf(m - 1.0);
  }
  const platform::TDateTime next = planning::NextPlanningDate(today);
  for (long op = 1; op <= operators; ++op) {
    const std::string code = Quoted(HistoryOperator(static_cast<int>(op)));
    for (size_t i = 0; i < months.size(); ++i) {
      absences.Add(code + ", " + day(months[i], 10) + ", " + day(months[i], 11) +
                   ", 'folga', NULL");
      absences.Add(code + ", " + day(months[i], 20) + ", " + day(months[i], 22) +
                   ", 'treinamento', 2");
      n += 2;
      if (static_cast<long>(i) == op % 12) {
        absences.Add(code + ", " + day(months[i], 1) + ", " + day(months[i], 14) +
                     ", 'ferias', NULL");
        ++n;
      }
    }
    absences.Add(code + ", " + day(next, 2) + ", " + day(next, 6) + ", 'ferias', NULL");
    ++n;
    if (op % 10 == 0) schedules.Add(code + ", " + day(months.back(), 1) + ", 6");
  }
  absences.Flush();
  schedules.Flush();
  tx.Commit();
  return n;
}

}  // namespace

std::string HistoryOperator(int i) { return Numbered("H", 4, i); }
std::string HistoryTeam(int i) { return Numbered("HT", 2, i); }
std::string HistoryProcess(int i) { return Numbered("HP", 2, i); }
std::string HistoryTree(int i) {
  const int n = i - 1;
  char buf[16];
  // Writes i - 1 as three base-4 digits, each raised by one: 8 gives 7, so "010204", and 64 gives
  // "040404". The first two and four characters are the codes of the area and sub-area rows.
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", n / 16 + 1, n / 4 % 4 + 1, n % 4 + 1);
  return buf;
}

HistoryCounts FillHistory(platform::Database& db, platform::TDateTime today,
                          const HistoryShape& shape) {
  // Filled as a database of the first release and then upgraded, as a factory's
  // history arrives: the upgrade sums the team months from the rows (row by row
  // through the triggers, 2.6 million rows would take minutes).
  server::MigrateSchema(db, 1);
  HistoryCounts n;
  platform::SqlTransaction tx(db, platform::SqlLock::Immediate);
  {
    BulkInsert teams(db, "INSERT INTO EQUIPETRAB (CDEQUIPETRAB, NMEQUIPETRAB)");
    for (int t = 1; t <= shape.teams; ++t) {
      teams.Add(Quoted(HistoryTeam(t)) + ", 'Equipe " + std::to_string(t) + "'");
    }
    teams.Flush();
    BulkInsert processes(db,
                         "INSERT INTO PROCESSO (CDPROCESSO, CDARVPROCESS, NMPROCESSO, "
                         "CDNVPROCESSO)");
    for (int a = 1; a <= 4; ++a) {
      processes.Add("'HA" + std::to_string(a) + "', '0" + std::to_string(a) + "', 'Area', 1");
      for (int s = 1; s <= 4; ++s) {
        processes.Add("'HS" + std::to_string(a) + std::to_string(s) + "', '0" + std::to_string(a) +
                      "0" + std::to_string(s) + "', 'Subarea', 2");
      }
    }
    for (int p = 1; p <= kLeaves; ++p) {
      processes.Add(Quoted(HistoryProcess(p)) + ", " + Quoted(HistoryTree(p)) + ", 'Processo " +
                    std::to_string(p) + "', 3");
    }
    processes.Flush();
    BulkInsert ops(db, "INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, CDEQUIPETRAB, VRHORASDIA)");
    int op = 0;
    for (int t = 1; t <= shape.teams; ++t) {
      for (int i = 0; i < shape.operators_per_team; ++i) {
        ++op;
        ops.Add(Quoted(HistoryOperator(op)) + ", 'Operador " + std::to_string(op) + "', " +
                Quoted(HistoryTeam(t)) + ", " + (op % 10 == 0 ? "6" : "8"));
      }
    }
    ops.Flush();
    n.operators = op;
  }

  std::vector<platform::TDateTime> months;
  platform::TDateTime m = planning::PlanningDateOf(today);
  for (int i = 0; i < shape.months; ++i) {
    months.insert(months.begin(), m);
    m = planning::PlanningDateOf(m - 1.0);
  }
  BulkInsert plans(db,
                   "INSERT INTO PLANOPER (CDOPERADOR, DTPLAMESEQUIPE, CDPROCESSO, CDEQUIPETRAB, "
                   "VRPERCTEMPOEST)");
  BulkInsert worked(db, "INSERT INTO APONTAMENTO (CDOPERADOR, CDPROCESSO, DTAPONTAMENTO, VRHORAS)");
  const double last_day = platform::DateOf(today).Value;
  for (size_t mi = 0; mi < months.size(); ++mi) {
    const std::string month = Quoted(DayText(months[mi]));
    const platform::TDateTime next = planning::NextPlanningDate(months[mi]);
    for (int op = 1; op <= n.operators; ++op) {
      const std::string code = Quoted(HistoryOperator(op));
      const std::string team = Quoted(HistoryTeam((op - 1) / shape.operators_per_team + 1));
      const int first = static_cast<int>((static_cast<size_t>(op) * 7 + mi * 3) % kLeaves);
      const double percents[] = {40, 30, 20};
      std::string process[3];
      for (int k = 0; k < 3; ++k) {
        process[k] = Quoted(HistoryProcess((first + k * 5) % kLeaves + 1));
        plans.Add(code + ", " + month + ", " + process[k] + ", " + team + ", " +
                  std::to_string(static_cast<int>(percents[k])));
        ++n.plans;
      }
      for (platform::TDateTime d = months[mi]; d < next && d.Value < last_day; d = d + 1.0) {
        const int dow = platform::DayOfWeek(d);
        if (dow == 1 || dow == 7) continue;
        const std::string day = Quoted(DayText(d));
        worked.Add(code + ", " + process[0] + ", " + day + ", 5");
        worked.Add(code + ", " + process[1 + (op + dow) % 2] + ", " + day + ", 3");
        n.worked += 2;
      }
    }
  }
  plans.Flush();
  worked.Flush();
  tx.Commit();
  server::MigrateSchema(db);
  n.absences = FillAbsences(db, today, n.operators);
  // Each plan line's history as the service would have written it: its insert, in the
  // order of the months.
  n.history = db.Execute(
      "INSERT INTO PLANHIST (CDEQUIPETRAB, DTPLAMESEQUIPE, CDOPERADOR, CDPROCESSO, TPALTERACAO, "
      "VRPERCANTES, VRPERCDEPOIS, CDLOGIN, DSORIGEM, DSMOMENTO, NMOPERADOR, NMPROCESSO, "
      "CDARVPROCESS) SELECT PO.CDEQUIPETRAB, PO.DTPLAMESEQUIPE, PO.CDOPERADOR, PO.CDPROCESSO, "
      "'insert', NULL, PO.VRPERCTEMPOEST, 'local', '127.0.0.1', '2024-03-01 08:00:00+00:00', "
      "O.NMOPERADOR, P.NMPROCESSO, P.CDARVPROCESS FROM PLANOPER PO JOIN OPERADOR O ON "
      "O.CDOPERADOR = PO.CDOPERADOR JOIN PROCESSO P ON P.CDPROCESSO = PO.CDPROCESSO "
      "ORDER BY PO.DTPLAMESEQUIPE, PO.CDOPERADOR, PO.CDPROCESSO");
  return n;
}

}  // namespace bench
