// The bulk planning commands as data: what "Preencher o restante" gives a line.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace screen
