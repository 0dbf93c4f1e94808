// Planning many lines at once, as data: filling a line with what is still free, and
// what each operator of an apply-to-many would get and what is left out and why. Pure
// functions; the screen's commands make the calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/month_copy.h"

namespace screen {

enum class FillOutcome {
  Fill,         // the line takes `percent`
  NothingFree,  // the other lines already take the whole month
  AlreadyAll,   // the line already has all that is free
};

struct FillDecision {
  FillOutcome outcome = FillOutcome::Fill;
  double percent = 0;
};

// "Preencher o restante" for a line of `own` percent whose budget is `budget`: 100
// less the operator's other lines, each read as a whole number (the edit budget), so
// the line filled passes the month's 100 cap as an edit typed by hand does.
FillDecision DecideFill(double own, int64_t budget);

enum class BulkSkip {
  AlreadyPlanned,  // the operator already has every process of the plan this month
  OverHundred,     // with the new lines the month would read as more than 100
};

struct BulkSkippedOperator {
  std::string name;
  BulkSkip reason;
  int64_t would_reach = 0;  // OverHundred: the month's whole-number sum with the lines
};

struct BulkPlan {
  std::vector<MatrixOperator> applies;  // each with the lines it gets
  std::vector<BulkSkippedOperator> skipped;
  std::vector<SkippedLine> skipped_lines;  // a process the operator already has
  size_t LineCount() const;
};

// "Aplicar a vários operadores": which of `lines` each operator of `team` (the month's
// team matrix, in its order) gets. The operator `source` (whose lines they are) is not
// among them. A line whose process the operator already has is left out; an operator
// left with none, or whose month would then read as more than 100 (each line's
// whole-number reading, as the service counts), is left out whole.
BulkPlan PlanApplyToMany(const std::vector<MatrixLine>& lines,
                         const std::vector<MatrixOperator>& team, const std::string& source);

// Whom an apply-to-many goes to, from the operators selected in the list (`selected`,
// their codes) and the current one, `source`: the selected ones other than `source`, in
// the list's order; empty when none is (nothing selected, or only `source`), and then
// it goes to the whole team.
std::vector<std::string> ChosenOperators(const std::vector<std::string>& selected,
                                         const std::string& source);

// The operators of `team` whose code is among `codes`, in the team's order.
std::vector<MatrixOperator> OnlyOperators(std::vector<MatrixOperator> team,
                                          const std::vector<std::string>& codes);

}  // namespace screen
