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
  // The 'P' rows: an operator of `away`, a process and the line's percentage.
  struct PlanLine {
    std::string op, process;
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
};

// The column types the statements' rows are read with.
const platform::SqlColumnTypes& TeamMonthColumns();

}  // namespace server
