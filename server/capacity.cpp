/*
 * Sorts a team's rows into holidays, plan lines and each operator's absences and schedules, then
 * computes hours from them. Add must have taken all the rows first, because the calculations treat
 * an operator without an entry in away as fully available. They take the working days as an
 * argument and do not read holidays themselves.
 */
#include "server/capacity.h"

namespace server {

using platform::FieldType;

const platform::SqlColumnTypes& TeamMonthColumns() {
  static const platform::SqlColumnTypes types = {{"DTINICIO", FieldType::DateTime},
                                                 {"DTFIM", FieldType::DateTime},
                                                 {"VALOR", FieldType::Float},
                                                 {"BASE", FieldType::Float}};
  return types;
}

void TeamMonth::Add(const platform::SqlRow& r) {
  const std::string tipo = r.Text(0);
  if (tipo == "F") {
    holidays.push_back(r.Date(2));
    return;
  }
  const std::string op = r.Text(1);
  if (tipo == "P") {
    plans.push_back({op, r[2].IsNull() ? platform::TDateTime{} : r.Date(2), r.Text(4), r.Float(5)});
    return;
  }
  // Creates the entry on an operator's first absence or schedule row; F and P rows return earlier,
  // so they never make one.
  OperatorAway& a = away[op];
  if (!r[6].IsNull()) a.base_hours = r.Float(6);
  if (tipo == "J") {
    a.schedules.push_back({r.Date(2), r.Float(5)});
    return;
  }
  // The table's check allows only the kinds' codes.
  const planning::AbsenceKindInfo* kind = planning::FindAbsenceKind(r.Text(4));
  planning::Absence absence{
      r.Date(2), r.Date(3), kind ? kind->kind : planning::AbsenceKind::Other, {}};
  if (!r[5].IsNull()) absence.hours_a_day = r.Float(5);
  a.absences.push_back(absence);
}

double TeamMonth::Hours(const std::string& op, double base_hours,
                        const std::vector<platform::TDateTime>& working_days) const {
  const auto it = away.find(op);
  if (it == away.end()) return static_cast<double>(working_days.size()) * base_hours;
  return planning::AvailableHours(working_days, base_hours, it->second.schedules,
                                  it->second.absences)
      .available;
}

double TeamMonth::LineHours(const std::string& op, double percent, double base_hours,
                            const std::vector<platform::TDateTime>& working_days) const {
  const double days = static_cast<double>(working_days.size());
  // Keep this order of operations, as another can change the last bits of the result: 50 * 8 / 100
  // * 20 gives 80.
  if (away.find(op) == away.end()) return percent * base_hours / 100.0 * days;
  return percent / 100.0 * Hours(op, base_hours, working_days);
}

std::map<std::string, double> TeamMonth::AwayHours(
    platform::TDateTime month, const std::vector<platform::TDateTime>& working_days) const {
  std::map<std::string, double> by_process;
  if (plans.empty()) return by_process;
  const double days = static_cast<double>(working_days.size());
  std::map<std::string, double> difference;
  for (const auto& [op, a] : away) {
    // Negative when hours are lost: 20 days of 8 hours with 144 available give -16, and a 25
    // percent line then adds -4 to its process.
    difference[op] = Hours(op, a.base_hours, working_days) - days * a.base_hours;
  }
  for (const PlanLine& l : plans) {
    // An operator missing from away counts as a zero difference, yet its process still gets an
    // entry.
    if (l.month == month) by_process[l.process] += l.percent / 100.0 * difference[l.op];
  }
  return by_process;
}

}  // namespace server
