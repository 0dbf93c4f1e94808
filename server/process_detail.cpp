// One process of a team seen closer: the operators behind a month of it (who planned
// it, who worked on it, and how much each), and its last six months.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "planning/planning_date.h"
#include "protocol/result_columns.h"
#include "server/calendar.h"
#include "server/capacity.h"
#include "server/name_order.h"
#include "server/planning_service.h"
#include "server/statements.h"

namespace server {

using platform::DataPacket;
using platform::FieldType;
using platform::Row;
using platform::SqlRow;
using platform::TDateTime;
using platform::Variant;

namespace {

// :T the team, :M the month's first day, :N the next month's, :P the process. Each of
// the team's operators ('O': TEXTO its name, VALOR its plan line's percentage of the
// process, found by its key, BASE its hours a day) with its worked hours of the process
// in the month (an index of operator, process and date), then the rows of the team's
// month that make its operators' hours (statements::TeamCapacity: holidays, absences,
// dated schedules), as the operator list and the team plan read them. The worked hours
// are bounded as the team plan's sums bound them (server/schema.cpp), so the rows add
// up to that figure.
std::string MakeOperatorsStatement(platform::SqlDialect d) {
  const std::string month_end =
      d == platform::SqlDialect::SQLite ? "substr(:M, 1, 7) || '.'" : ":N";
  return "SELECT 'O' AS TIPO, O.CDOPERADOR, CAST(NULL AS DATE) AS DTINICIO, CAST(NULL AS DATE) "
         "AS DTFIM, O.NMOPERADOR AS TEXTO, PO.VRPERCTEMPOEST AS VALOR, O.VRHORASDIA AS BASE, "
         "(SELECT SUM(A.VRHORAS) FROM APONTAMENTO A WHERE A.CDOPERADOR = O.CDOPERADOR "
         "AND A.CDPROCESSO = :P AND A.DTAPONTAMENTO >= :M AND A.DTAPONTAMENTO < " +
         month_end +
         ") AS VRREALIZADO FROM OPERADOR O "
         "LEFT JOIN PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR AND PO.DTPLAMESEQUIPE = :M "
         "AND PO.CDPROCESSO = :P WHERE O.CDEQUIPETRAB = :T "
         "UNION ALL SELECT C.*, NULL FROM (" +
         statements::TeamCapacity() + ") C";
}

// :T the team, :P the process, :M the first of the six months, :N the month after the
// last. In the rows of statements::TeamCapacity: the process's planned sums ('E':
// DTINICIO the month, VALOR the sum; kept summed on SQLite, summed live on PostgreSQL,
// as the team plan reads them), its worked sums ('R'), each part a range over the
// team's months of its own sums' key; then the holidays, absences and dated schedules
// of the six months.
std::string MakeTrendStatement(platform::SqlDialect d) {
  const std::string planned =
      d == platform::SqlDialect::SQLite
          ? "SELECT 'E' AS TIPO, CAST(NULL AS VARCHAR(12)) AS CDOPERADOR, R.DTMES AS DTINICIO, "
            "CAST(NULL AS DATE) AS DTFIM, CAST(NULL AS VARCHAR(12)) AS TEXTO, R.VRPLANEJADO AS "
            "VALOR, CAST(NULL AS DOUBLE PRECISION) AS BASE FROM RESUMOPLANO R "
            "WHERE R.CDEQUIPETRAB = :T AND R.DTMES >= :M AND R.DTMES < :N AND R.CDPROCESSO = :P"
          : "SELECT 'E' AS TIPO, CAST(NULL AS VARCHAR(12)) AS CDOPERADOR, PO.DTPLAMESEQUIPE AS "
            "DTINICIO, CAST(NULL AS DATE) AS DTFIM, CAST(NULL AS VARCHAR(12)) AS TEXTO, "
            "SUM(CASE WHEN ABS(PO.VRPERCTEMPOEST) < 1e15 AND ABS(O.VRHORASDIA) < 1e15 "
            "THEN PO.VRPERCTEMPOEST * O.VRHORASDIA ELSE CAST('NaN' AS DOUBLE PRECISION) END) AS "
            "VALOR, CAST(NULL AS DOUBLE PRECISION) AS BASE "
            "FROM OPERADOR O JOIN PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR "
            "WHERE O.CDEQUIPETRAB = :T AND PO.DTPLAMESEQUIPE >= :M AND PO.DTPLAMESEQUIPE < :N "
            "AND PO.CDPROCESSO = :P GROUP BY PO.DTPLAMESEQUIPE";
  return planned +
         " UNION ALL SELECT 'R', NULL, R.DTMES, NULL, NULL, R.VRREALIZADO, NULL FROM "
         "RESUMOEQUIPE R WHERE R.CDEQUIPETRAB = :T AND R.DTMES >= :M AND R.DTMES < :N AND "
         "R.CDPROCESSO = :P UNION ALL " +
         statements::TeamCapacity();
}

const std::string& OperatorsStatement(platform::SqlDialect d) {
  static const std::string sqlite = MakeOperatorsStatement(platform::SqlDialect::SQLite);
  static const std::string postgres = MakeOperatorsStatement(platform::SqlDialect::PostgreSQL);
  return d == platform::SqlDialect::SQLite ? sqlite : postgres;
}

const std::string& TrendStatement(platform::SqlDialect d) {
  static const std::string sqlite = MakeTrendStatement(platform::SqlDialect::SQLite);
  static const std::string postgres = MakeTrendStatement(platform::SqlDialect::PostgreSQL);
  return d == platform::SqlDialect::SQLite ? sqlite : postgres;
}

// Both statements above end in the rows of the team's month (statements::TeamCapacity):
// `own` takes each row and says whether it was one of the method's own; the others go
// to `away`.
void ReadWithTeamMonth(platform::Database& db, const std::string& sql,
                       const platform::SqlParams& params, const platform::SqlColumnTypes& types,
                       TeamMonth& away, const std::function<bool(const SqlRow&)>& own) {
  db.Query(
      sql, params,
      [&](const SqlRow& r) {
        if (!own(r)) away.Add(r);
      },
      types);
}

// An operator behind the process: its plan line's percentage (null without one), its
// hours a day and its worked hours; `key` orders it by name.
struct OperatorLine {
  std::string key, code;
  Variant name, percent;
  double hours_a_day = 0;
  Variant realized;
};

// The 'O' row of OperatorsStatement as its line.
OperatorLine OperatorLineOf(const SqlRow& r) {
  OperatorLine line;
  line.code = r.Text(1);
  line.name = r[4].IsNull() ? Variant() : r[4];
  line.key = NameKey(r[4].IsNull() ? std::string() : r.Text(4));
  line.hours_a_day = r[6].IsNull() ? 0.0 : r.Float(6);
  line.percent = r[5].IsNull() ? Variant() : Variant(r.Float(5));
  line.realized = Variant(r[7].IsNull() ? 0.0 : r.Float(7));
  return line;
}

// The operators' rows by name (then code), each line's hours over the month's working
// `days` as the team plan sums them.
DataPacket OperatorsPacket(std::vector<OperatorLine>& lines, const TeamMonth& away,
                           const std::vector<TDateTime>& days) {
  std::sort(lines.begin(), lines.end(), [](const OperatorLine& a, const OperatorLine& b) {
    return std::tie(a.key, a.code) < std::tie(b.key, b.code);
  });
  DataPacket p;
  p.fields = protocol::ResultFields(protocol::kPlanProcOperColumns);
  p.rows.reserve(lines.size());
  for (OperatorLine& line : lines) {
    const double estimated =
        line.percent.IsNull()
            ? 0.0
            : away.LineHours(line.code, line.percent.AsDouble(), line.hours_a_day, days);
    p.rows.push_back(
        {Variant(line.code), line.name, line.percent, Variant(estimated), line.realized});
  }
  return p;
}

// The first days of the `months` months up to the planning month of `date`, oldest first.
std::vector<TDateTime> MonthsUpTo(TDateTime date, int months) {
  int y = 0, m = 0, d = 0;
  platform::DecodeDate(planning::PlanningDateOf(date), y, m, d);
  std::vector<TDateTime> out;
  for (int back = months - 1; back >= 0; --back) {
    const int index = y * 12 + (m - 1) - back;
    out.push_back(planning::PlanningDate(index / 12, index % 12 + 1));
  }
  return out;
}

// The process's planned and worked sums of each month of `months`.
struct MonthSums {
  std::vector<double> planned, realized;
};

// The trend's rows, one a month: its planned sum over its working days plus what
// absences and dated schedules change of the process, its worked sum, and whether it
// is the `current` month.
DataPacket TrendPacket(const std::vector<TDateTime>& months, const MonthSums& sums,
                       const TeamMonth& away, const std::string& process, TDateTime current) {
  DataPacket p;
  p.fields = protocol::ResultFields(protocol::kTendPlanEquipColumns);
  for (size_t i = 0; i < months.size(); ++i) {
    // As the team plan computes its row of the month.
    const std::vector<TDateTime> days = WorkingDays(months[i], away.holidays);
    double estimated = sums.planned[i] / 100.0 * static_cast<double>(days.size());
    const std::map<std::string, double> away_hours = away.AwayHours(months[i], days);
    if (const auto it = away_hours.find(process); it != away_hours.end()) {
      estimated += it->second;
    }
    p.rows.push_back({Variant(months[i]), Variant(estimated), Variant(sums.realized[i]),
                      Variant(months[i] == current ? "S" : "N")});
  }
  return p;
}

}  // namespace

DataPacket PlanningService::GetPlanProcOper(const std::string& team, TDateTime date,
                                            const std::string& process) {
  return WithDatabase([&](DatabasePool::Lease& db) {
    const TDateTime month = planning::PlanningDateOf(date);
    static const platform::SqlColumnTypes types = [] {
      platform::SqlColumnTypes t = TeamMonthColumns();
      t.push_back({"VRREALIZADO", FieldType::Float});
      return t;
    }();
    std::vector<OperatorLine> lines;
    TeamMonth away;
    ReadWithTeamMonth(
        *db, OperatorsStatement(db->Dialect()),
        {{"T", team}, {"M", month}, {"N", planning::NextPlanningDate(date)}, {"P", process}}, types,
        away, [&](const SqlRow& r) {
          if (r.Text(0) != "O") return false;
          // An operator that neither planned nor worked the process is left out.
          if (!r[5].IsNull() || !r[7].IsNull()) lines.push_back(OperatorLineOf(r));
          return true;
        });
    DataPacket p = OperatorsPacket(lines, away, WorkingDays(date, away.holidays));
    static const ColumnSource sources[] = {
        {"OPERADOR", "CDOPERADOR", {0}},
        {"OPERADOR", "NMOPERADOR", {0}},
        {"PLANOPER", "VRPERCTEMPOEST", {0}, true},
        {"PLANOPER, OPERADOR", "VRPERCTEMPOEST * VRHORASDIA", {0}, true},
        {"APONTAMENTO", "SUM(VRHORAS)", {0}, true},
    };
    stored_.Serve(p, sources,
                  team + ", " + platform::ToIsoText(month).substr(0, 10) + ", " + process);
    platform::WidenTextFields(p);
    return p;
  });
}

DataPacket PlanningService::GetTendPlanEquip(const std::string& team, TDateTime date,
                                             const std::string& process) {
  return WithDatabase([&](DatabasePool::Lease& db) {
    const std::vector<TDateTime> months = MonthsUpTo(date, kTrendMonths);
    MonthSums sums{std::vector<double>(months.size(), 0.0),
                   std::vector<double>(months.size(), 0.0)};
    TeamMonth away;
    const platform::SqlParams params{{"T", team},
                                     {"P", process},
                                     {"M", months.front()},
                                     {"N", planning::NextPlanningDate(months.back())}};
    ReadWithTeamMonth(
        *db, TrendStatement(db->Dialect()), params, TeamMonthColumns(), away, [&](const SqlRow& r) {
          const std::string tipo = r.Text(0);
          if (tipo != "E" && tipo != "R") return false;
          // A plan dated off its month's first day counts nowhere, as in
          // the team plan.
          const auto at = std::find(months.begin(), months.end(), r.Date(2));
          if (at == months.end() || r[5].IsNull()) return true;
          (tipo == "E" ? sums.planned : sums.realized)[at - months.begin()] += r.Float(5);
          return true;
        });
    // The process's lines of the operators away, as the team plan reads them.
    if (!away.away.empty()) {
      db->Query(
          statements::CapacityProcessPlans(), params, [&](const SqlRow& r) { away.Add(r); },
          TeamMonthColumns());
    }
    DataPacket p = TrendPacket(months, sums, away, process, planning::PlanningDateOf(today_()));
    // A sum of bad values is empty for its month alone.
    const ColumnSource sources[] = {
        {},
        {db->Dialect() == platform::SqlDialect::SQLite ? "RESUMOPLANO" : "PLANOPER, OPERADOR",
         "VRPLANEJADO",
         {0},
         true},
        {"RESUMOEQUIPE", "VRREALIZADO", {0}, true},
        {},
    };
    stored_.Serve(p, sources, team + ", " + process);
    return p;
  });
}

}  // namespace server
