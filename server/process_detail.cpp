// One process of a team seen closer: the operators behind a month of it (who planned
// it, who worked on it, and how much each), and its last six months.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "planning/planning_date.h"
#include "protocol/result_columns.h"
#include "server/calendar.h"
#include "server/name_order.h"
#include "server/planning_service.h"

namespace server {

using platform::DataPacket;
using platform::FieldType;
using platform::Row;
using platform::SqlRow;
using platform::TDateTime;
using platform::Variant;

namespace {

// :T the team, :M the month's first day, :N the next month's, :P the process. Each of
// the team's operators with its plan line of the process (found by its key) and its
// worked hours of the process in the month (an index of operator, process and date),
// then the month's holidays for its working days. The worked hours are bounded as the
// team plan's sums bound them (server/schema.cpp), so the rows add up to that figure.
std::string OperatorsStatement(platform::SqlDialect d) {
  const std::string month_end =
      d == platform::SqlDialect::SQLite ? "substr(:M, 1, 7) || '.'" : ":N";
  return "SELECT O.CDOPERADOR, O.NMOPERADOR, O.VRHORASDIA, PO.VRPERCTEMPOEST, "
         "(SELECT SUM(A.VRHORAS) FROM APONTAMENTO A WHERE A.CDOPERADOR = O.CDOPERADOR "
         "AND A.CDPROCESSO = :P AND A.DTAPONTAMENTO >= :M AND A.DTAPONTAMENTO < " +
         month_end +
         ") AS VRREALIZADO, CAST(NULL AS DATE) AS DTFERIADO FROM OPERADOR O "
         "LEFT JOIN PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR AND PO.DTPLAMESEQUIPE = :M "
         "AND PO.CDPROCESSO = :P WHERE O.CDEQUIPETRAB = :T "
         "UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, F.DTFERIADO FROM FERIADO F "
         "WHERE F.DTFERIADO >= :M AND F.DTFERIADO < :N";
}

// :T the team, :P the process, :F the first of the six months, :M the last, :N the
// month after it. The process's planned sums (kept summed on SQLite, summed live on
// PostgreSQL, as the team plan reads them), its worked sums, and the holidays of the
// six months: each part a range over the team's months of its own sums' key.
std::string TrendStatement(platform::SqlDialect d) {
  const std::string planned =
      d == platform::SqlDialect::SQLite
          ? "SELECT R.DTMES, R.VRPLANEJADO AS VRESTIMADO, CAST(NULL AS DOUBLE PRECISION) AS "
            "VRREALIZADO, CAST(NULL AS DATE) AS DTFERIADO FROM RESUMOPLANO R "
            "WHERE R.CDEQUIPETRAB = :T AND R.DTMES >= :F AND R.DTMES <= :M AND R.CDPROCESSO = :P"
          : "SELECT PO.DTPLAMESEQUIPE AS DTMES, "
            "SUM(CASE WHEN ABS(PO.VRPERCTEMPOEST) < 1e15 AND ABS(O.VRHORASDIA) < 1e15 "
            "THEN PO.VRPERCTEMPOEST * O.VRHORASDIA ELSE CAST('NaN' AS DOUBLE PRECISION) END) AS "
            "VRESTIMADO, CAST(NULL AS DOUBLE PRECISION) AS VRREALIZADO, CAST(NULL AS DATE) AS "
            "DTFERIADO FROM OPERADOR O JOIN PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR "
            "WHERE O.CDEQUIPETRAB = :T AND PO.DTPLAMESEQUIPE >= :F AND PO.DTPLAMESEQUIPE <= :M "
            "AND PO.CDPROCESSO = :P GROUP BY PO.DTPLAMESEQUIPE";
  return planned +
         " UNION ALL SELECT R.DTMES, NULL, R.VRREALIZADO, NULL FROM RESUMOEQUIPE R "
         "WHERE R.CDEQUIPETRAB = :T AND R.DTMES >= :F AND R.DTMES <= :M AND R.CDPROCESSO = :P "
         "UNION ALL SELECT NULL, NULL, NULL, F.DTFERIADO FROM FERIADO F "
         "WHERE F.DTFERIADO >= :F AND F.DTFERIADO < :N";
}

size_t Chars(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

DataPacket PlanningService::GetPlanProcOper(const std::string& team, TDateTime date,
                                            const std::string& process) {
  return WithDatabase([&](DatabasePool::Lease& db) {
    const TDateTime month = planning::PlanningDateOf(date);
    struct Line {
      std::string key, code;
      Variant name, percent;
      double hours_a_day = 0;
      Variant realized;
    };
    std::vector<Line> lines;
    std::vector<TDateTime> holidays;
    static const std::string sqlite = OperatorsStatement(platform::SqlDialect::SQLite);
    static const std::string postgres = OperatorsStatement(platform::SqlDialect::PostgreSQL);
    db->Query(db->Dialect() == platform::SqlDialect::SQLite ? sqlite : postgres,
              {{"T", team}, {"M", month}, {"N", planning::NextPlanningDate(date)}, {"P", process}},
              [&](const SqlRow& r) {
                if (r[0].IsNull()) {
                  if (!r[5].IsNull()) holidays.push_back(r.Date(5));
                  return;
                }
                if (r[3].IsNull() && r[4].IsNull()) return;  // neither planned nor worked
                Line line;
                line.code = r.Text(0);
                line.name = r[1].IsNull() ? Variant() : r[1];
                line.key = NameKey(r[1].IsNull() ? std::string() : r.Text(1));
                line.hours_a_day = r[2].IsNull() ? 0.0 : r.Float(2);
                line.percent = r[3].IsNull() ? Variant() : Variant(r.Float(3));
                line.realized = Variant(r[4].IsNull() ? 0.0 : r.Float(4));
                lines.push_back(std::move(line));
              },
              {{"VRHORASDIA", FieldType::Float},
               {"VRPERCTEMPOEST", FieldType::Float},
               {"VRREALIZADO", FieldType::Float},
               {"DTFERIADO", FieldType::DateTime}});
    const double days = static_cast<double>(WorkingDays(date, holidays).size());
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
      return std::tie(a.key, a.code) < std::tie(b.key, b.code);
    });
    DataPacket p;
    p.fields = protocol::ResultFields(protocol::kPlanProcOperColumns);
    p.rows.reserve(lines.size());
    for (Line& line : lines) {
      // As the team plan computes it: the percentage times the hours of a day, then the
      // month's working days.
      const double estimated =
          line.percent.IsNull() ? 0.0 : line.percent.AsDouble() * line.hours_a_day / 100.0 * days;
      p.rows.push_back(
          {Variant(line.code), line.name, line.percent, Variant(estimated), line.realized});
    }
    static const ColumnSource sources[] = {
        {"OPERADOR", "CDOPERADOR", {0}},
        {"OPERADOR", "NMOPERADOR", {0}},
        {"PLANOPER", "VRPERCTEMPOEST", {0}, true},
        {"PLANOPER, OPERADOR", "VRPERCTEMPOEST * VRHORASDIA", {0}, true},
        {"APONTAMENTO", "SUM(VRHORAS)", {0}, true},
    };
    stored_.Serve(p, sources,
                  team + ", " + platform::ToIsoText(month).substr(0, 10) + ", " + process);
    // SQLite does not hold texts to their VARCHAR sizes: widen rather than cut.
    for (size_t i = 0; i < p.fields.size(); ++i) {
      if (p.fields[i].type != FieldType::String) continue;
      for (const Row& r : p.rows) {
        if (r[i].type() == Variant::Type::String) {
          p.fields[i].size = std::max(p.fields[i].size, static_cast<int>(Chars(r[i].AsString())));
        }
      }
    }
    return p;
  });
}

DataPacket PlanningService::GetTendPlanEquip(const std::string& team, TDateTime date,
                                             const std::string& process) {
  return WithDatabase([&](DatabasePool::Lease& db) {
    int y = 0, m = 0, d = 0;
    platform::DecodeDate(planning::PlanningDateOf(date), y, m, d);
    // The six months' first days, oldest first.
    std::vector<TDateTime> months;
    for (int back = kTrendMonths - 1; back >= 0; --back) {
      const int index = y * 12 + (m - 1) - back;
      months.push_back(planning::PlanningDate(index / 12, index % 12 + 1));
    }
    std::vector<double> planned(months.size(), 0.0), realized(months.size(), 0.0);
    std::vector<TDateTime> holidays;
    // A plan dated off its month's first day counts nowhere, as in the team plan.
    auto slot = [&](TDateTime month) {
      for (size_t i = 0; i < months.size(); ++i) {
        if (months[i] == month) return i;
      }
      return months.size();
    };
    static const std::string sqlite = TrendStatement(platform::SqlDialect::SQLite);
    static const std::string postgres = TrendStatement(platform::SqlDialect::PostgreSQL);
    db->Query(db->Dialect() == platform::SqlDialect::SQLite ? sqlite : postgres,
              {{"T", team},
               {"P", process},
               {"F", months.front()},
               {"M", months.back()},
               {"N", planning::NextPlanningDate(months.back())}},
              [&](const SqlRow& r) {
                if (r[0].IsNull()) {
                  if (!r[3].IsNull()) holidays.push_back(r.Date(3));
                  return;
                }
                const size_t i = slot(r.Date(0));
                if (i == months.size()) return;
                if (!r[1].IsNull()) planned[i] += r.Float(1);
                if (!r[2].IsNull()) realized[i] += r.Float(2);
              },
              {{"DTMES", FieldType::DateTime},
               {"VRESTIMADO", FieldType::Float},
               {"VRREALIZADO", FieldType::Float},
               {"DTFERIADO", FieldType::DateTime}});
    const TDateTime current = planning::PlanningDateOf(today_());
    DataPacket p;
    p.fields = protocol::ResultFields(protocol::kTendPlanEquipColumns);
    for (size_t i = 0; i < months.size(); ++i) {
      const double days = static_cast<double>(WorkingDays(months[i], holidays).size());
      p.rows.push_back({Variant(months[i]), Variant(planned[i] / 100.0 * days),
                        Variant(realized[i]), Variant(months[i] == current ? "S" : "N")});
    }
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
