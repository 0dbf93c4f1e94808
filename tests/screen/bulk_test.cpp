// The bulk planning commands as data: what "Preencher o restante" gives a line, and
// what each operator of an apply-to-many gets and what is left out and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/bulk.h"

namespace screen {
namespace {

TEST(BulkFill, TheLineTakesItsBudgetUnlessNothingIsFreeOrItHasItAll) {
  const struct {
    double own;
    int64_t budget;
    FillOutcome outcome;
    double percent;
  } cases[] = {
      {20.5, 40, FillOutcome::Fill, 40},       // the others read 60
      {39.6, 40, FillOutcome::Fill, 40},       // reads as 40 already, set exactly
      {40, 40, FillOutcome::AlreadyAll, 40},   //
      {80, 70, FillOutcome::Fill, 70},         // an overfilled month comes back to 100
      {10, 0, FillOutcome::NothingFree, 0},    // the others take it all
      {10, -10, FillOutcome::NothingFree, 0},  // or more
  };
  for (const auto& c : cases) {
    const FillDecision d = DecideFill(c.own, c.budget);
    EXPECT_EQ(d.outcome, c.outcome) << c.own << " " << c.budget;
    if (c.outcome == FillOutcome::Fill) {
      EXPECT_EQ(d.percent, c.percent) << c.own;
    }
  }
}

MatrixLine L(const char* process, double percent) { return {process, "", "", percent}; }

MatrixOperator Op(const char* code, std::vector<MatrixLine> lines) {
  return {code, std::string("Nome ") + code, 160, std::move(lines)};
}

std::string Processes(const MatrixOperator& op) {
  std::string out;
  for (const MatrixLine& l : op.lines) out += l.process + " ";
  return out;
}

TEST(BulkApply, EachOperatorGetsTheLinesItHasRoomForAndNotTheProcessesItHas) {
  const std::vector<MatrixLine> lines = {L("P1", 40), L("P2", 30.5)};
  const std::vector<MatrixOperator> team = {
      Op("A", {L("P1", 40), L("P2", 30.5)}),  // the source
      Op("B", {}),                            // gets both
      Op("C", {L("P1", 20)}),                 // has P1: gets P2 alone
      Op("D", {L("P3", 50)}),                 // 50 + 40 + 30 = 120
      Op("E", {L("P2", 5), L("P1", 5)}),      // has both
      Op("F", {L("P3", 29.5)}),               // 30 (even) + 40 + 30 = 100: fits
      Op("G", {L("P3", 30.5)}),               // 30 + 40 + 30 = 100: fits
      Op("H", {L("P3", 31.5)}),               // 32 + 40 + 30 = 102
  };
  const BulkPlan plan = PlanApplyToMany(lines, team, "A");
  ASSERT_EQ(plan.applies.size(), 4u);
  EXPECT_EQ(plan.applies[0].code, "B");
  EXPECT_EQ(Processes(plan.applies[0]), "P1 P2 ");
  EXPECT_EQ(plan.applies[1].code, "C");
  EXPECT_EQ(Processes(plan.applies[1]), "P2 ");
  EXPECT_EQ(plan.applies[1].lines[0].percent, 30.5);  // as the source has it
  EXPECT_EQ(plan.applies[2].code, "F");
  EXPECT_EQ(plan.applies[3].code, "G");
  EXPECT_EQ(plan.LineCount(), 7u);

  ASSERT_EQ(plan.skipped.size(), 3u);
  EXPECT_EQ(plan.skipped[0].name, "Nome D");
  EXPECT_EQ(plan.skipped[0].reason, BulkSkip::OverHundred);
  EXPECT_EQ(plan.skipped[0].would_reach, 120);
  EXPECT_EQ(plan.skipped[1].name, "Nome E");
  EXPECT_EQ(plan.skipped[1].reason, BulkSkip::AlreadyPlanned);
  EXPECT_EQ(plan.skipped[2].name, "Nome H");
  EXPECT_EQ(plan.skipped[2].would_reach, 102);
  // Only the lines of operators who get something are named: E is left out whole.
  ASSERT_EQ(plan.skipped_lines.size(), 1u);
  EXPECT_EQ(plan.skipped_lines[0].operator_name, "Nome C");
  EXPECT_EQ(plan.skipped_lines[0].line.process, "P1");
}

TEST(BulkApply, ATeamOfOnlyTheSourceOrNoLinesGetsNothing) {
  EXPECT_TRUE(PlanApplyToMany({L("P1", 10)}, {Op("A", {})}, "A").applies.empty());
  const BulkPlan none = PlanApplyToMany({}, {Op("A", {}), Op("B", {})}, "A");
  EXPECT_TRUE(none.applies.empty());
  ASSERT_EQ(none.skipped.size(), 1u);
  EXPECT_EQ(none.skipped[0].reason, BulkSkip::AlreadyPlanned);
}

TEST(BulkApply, TheOperatorsSelectedBesidesTheSourceElseTheWholeTeam) {
  using Codes = std::vector<std::string>;
  const struct {
    const char* name;
    Codes selected;
    Codes chosen;  // empty: the whole team
  } cases[] = {
      {"nothing selected", {}, {}},
      {"only the source", {"A"}, {}},
      {"one other than the source", {"C"}, {"C"}},
      {"the source and one other", {"A", "C"}, {"C"}},
      {"two others, the source not among them", {"B", "D"}, {"B", "D"}},
      {"the source among three", {"B", "A", "D"}, {"B", "D"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChosenOperators(c.selected, "A"), c.chosen) << c.name;
  }
}

TEST(BulkApply, OnlyTheChosenOperatorsArePlannedInTheTeamsOrder) {
  const std::vector<MatrixOperator> team = {Op("A", {L("P1", 40)}), Op("B", {}), Op("C", {}),
                                            Op("D", {L("P3", 70)})};
  const std::vector<MatrixOperator> only = OnlyOperators(team, {"D", "B", "X"});
  ASSERT_EQ(only.size(), 2u);
  EXPECT_EQ(only[0].code, "B");
  EXPECT_EQ(only[1].code, "D");
  const BulkPlan plan = PlanApplyToMany({L("P1", 40)}, only, "A");
  ASSERT_EQ(plan.applies.size(), 1u);  // D would reach 110
  EXPECT_EQ(plan.applies[0].code, "B");
  ASSERT_EQ(plan.skipped.size(), 1u);
  EXPECT_EQ(plan.skipped[0].name, "Nome D");
}

}  // namespace
}  // namespace screen
