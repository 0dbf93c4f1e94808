// The month export as data: the workbook of the loaded month of a team (team plan with
// its chart, operators by processes, the current operator's plan) and the team matrix
// alone for CSV. Pure functions; the screen's command (sbtComandoBClick) gathers what
// they need and saves the result.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/sheet/workbook.h"
#include "screen/history_rows.h"
#include "screen/month_copy.h"

namespace screen {

// One process of the team plan (GetPlanEquip).
struct TeamPlanRow {
  std::string process;
  std::string name;
  double estimated = 0;  // hours
  double realized = 0;   // hours
};

// One line of the current operator's plan, the placeholder included.
struct OperatorPlanRow {
  std::string tree_code;  // as shown (with its picture)
  std::string name;
  double percent = 0;
};

struct MonthExport {
  std::string team_code;
  std::string team_name;
  std::string month;  // "Março/2024"
  std::vector<TeamPlanRow> team_plan;
  std::vector<MatrixOperator> matrix;
  std::string operator_name;  // the current operator; empty: no operator sheet
  double operator_hours = 0;
  std::vector<OperatorPlanRow> operator_plan;
  // Shows a process tree code with its picture.
  std::function<std::string(const std::string&)> show_tree_code;
  // The team month's plan history, newest first; `history_complete` false when older
  // changes were left out.
  std::vector<HistoryEntry> history;
  bool history_complete = true;
};

// The sheets "Equipe", "Operadores", the current operator's and "Histórico".
//   Equipe: code, process, estimated and realized hours (times, "[h]:mm:ss"), their
//     difference realized − estimated in decimal hours and the realized share of the
//     estimate in percent (one decimal, empty without an estimate), both formulas so
//     they follow edits and both the figures the team plan page shows
//     (planning::ComparePlan), a total row of sums, and a bar chart of estimated
//     against realized.
//   Operadores: an operator a row with the hours of the month, the percentage of each
//     process planned in the month by anyone of the team (a column a process, by tree
//     code), the planned percentage (each line read as a whole number, as the service
//     counts it) and the free one.
//   The operator's: tree code, process, percentage and hours of each line.
//   Histórico: the team month's changes with the columns of the history view (the
//     operator's included), percentages as numbers; its empty message when there are
//     none, and a last row saying so when older changes were left out.
platform::sheet::Workbook MonthWorkbook(const MonthExport& data);

// The operators-by-processes table alone (heading row, an operator a row), as CSV
// takes it.
platform::sheet::Sheet TeamMatrixSheet(const MonthExport& data);

}  // namespace screen
