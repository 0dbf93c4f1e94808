/*
 * Decides bulk changes on plain data, without touching datasets or the service. For an
 * apply-to-many, the selection is first stripped of the source operator, the team is narrowed to
 * it if anything remains, and the plan then sorts each operator into applied or skipped.
 */
#include "screen/bulk.h"

#include <unordered_set>

#include "planning/percent.h"

namespace screen {

FillDecision DecideFill(double own, int64_t budget) {
  if (budget <= 0) return {FillOutcome::NothingFree, 0};
  const double fill = static_cast<double>(budget);
  // An exact comparison: own 40 with budget 40 is AlreadyAll, while own 37.5 with budget 38 is
  // still filled.
  if (own == fill) return {FillOutcome::AlreadyAll, fill};
  return {FillOutcome::Fill, fill};
}

size_t BulkPlan::LineCount() const {
  size_t n = 0;
  for (const MatrixOperator& op : applies) n += op.lines.size();
  return n;
}

BulkPlan PlanApplyToMany(const std::vector<MatrixLine>& lines,
                         const std::vector<MatrixOperator>& team, const std::string& source) {
  BulkPlan plan;
  std::vector<double> percents;
  std::unordered_set<std::string> planned;
  for (const MatrixOperator& op : team) {
    if (op.code == source) continue;
    // Both containers are reused between operators and must start empty, or one operator's
    // processes would block the next one's lines.
    planned.clear();
    percents.clear();
    for (const MatrixLine& l : op.lines) {
      planned.insert(l.process);
      percents.push_back(l.percent);
    }
    MatrixOperator gets{op.code, op.name, op.hours, {}};
    std::vector<SkippedLine> left_out;
    for (const MatrixLine& l : lines) {
      if (planned.count(l.process) > 0) {
        left_out.push_back({op.name, l});
      } else {
        gets.lines.push_back(l);
        percents.push_back(l.percent);
      }
    }
    if (gets.lines.empty()) {
      plan.skipped.push_back({op.name, BulkSkip::AlreadyPlanned, 0});
      continue;
    }
    // Covers the existing lines and the new ones together: 70 and 20 planned plus a new 15 give
    // 105, so the operator is skipped with 105 reported.
    const int64_t sum = planning::WholePercentSum(percents);
    if (sum > planning::kMonthPercent) {
      plan.skipped.push_back({op.name, BulkSkip::OverHundred, sum});
      continue;
    }
    // Merged only once the operator is accepted, so one skipped whole is not also listed line by
    // line.
    plan.skipped_lines.insert(plan.skipped_lines.end(), left_out.begin(), left_out.end());
    plan.applies.push_back(std::move(gets));
  }
  return plan;
}

std::vector<std::string> ChosenOperators(const std::vector<std::string>& selected,
                                         const std::string& source) {
  std::vector<std::string> chosen;
  chosen.reserve(selected.size());
  for (const std::string& code : selected) {
    if (code != source) chosen.push_back(code);
  }
  return chosen;
}

std::vector<MatrixOperator> OnlyOperators(std::vector<MatrixOperator> team,
                                          const std::vector<std::string>& codes) {
  const std::unordered_set<std::string> wanted(codes.begin(), codes.end());
  std::erase_if(team, [&](const MatrixOperator& op) { return wanted.count(op.code) == 0; });
  return team;
}

}  // namespace screen
