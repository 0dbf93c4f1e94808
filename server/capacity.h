// A team's month as its operators' available hours need it (planning/available_hours.h),
// read with the statements of server/statements.h: the holidays that apply to the team,
// and for each operator with any, its absences and dated schedules.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "planning/available_hours.h"
#include "platform/sql/database.h"

namespace server {

struct OperatorAway {
  double base_hours = 0;  // OPERADOR.VRHORASDIA
  std::vector<planning::Schedule> schedules;
  std::vector<planning::Absence> absences;
};

struct TeamMonth {
  std::vector<platform::TDateTime> holidays;
  std::map<std::string, OperatorAway> away;  // by operator code
  // The 'P' rows: an operator of `away`, the line's month (DTINICIO), its process and
  // its percentage.
  struct PlanLine {
    std::string op;
    platform::TDateTime month{};
    std::string process;
    double percent = 0;
  };
  std::vector<PlanLine> plans;

  // Adds one row of the statements' TIPO, CDOPERADOR, DTINICIO, DTFIM, TEXTO, VALOR, BASE
  // ('F', 'A', 'J' or 'P'; a null BASE leaves the operator's hours a day as they were).
  void Add(const platform::SqlRow& r);
  // The operator's available hours in the month of `working_days`: the working days
  // times `base_hours` exactly as always when `away` has nothing of the operator.
  double Hours(const std::string& op, double base_hours,
               const std::vector<platform::TDateTime>& working_days) const;
  // The hours a plan line of `percent` plans of the operator's month: `percent` of
  // Hours, computed as always (percentage times hours a day, then the working days)
  // when `away` has nothing of the operator.
  double LineHours(const std::string& op, double percent, double base_hours,
                   const std::vector<platform::TDateTime>& working_days) const;
  // What absences and dated schedules change of the planned hours of the month `month`
  // (its working days `working_days`), by process: for each line of `plans` of that
  // month, its percentage of the difference of its operator's Hours from the working
  // days times its hours a day. Added to the percentages times the hours a day summed,
  // then times the working days, it gives each process the sum of its lines' LineHours.
  std::map<std::string, double> AwayHours(
      platform::TDateTime month, const std::vector<platform::TDateTime>& working_days) const;
};

// The column types the statements' rows are read with.
const platform::SqlColumnTypes& TeamMonthColumns();

}  // namespace server
