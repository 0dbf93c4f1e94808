/*
 * Pins down how percentages become whole numbers. A half goes to the even neighbour, rows are
 * rounded one by one before they are added, and a percentage can be planned only when its whole
 * reading is at least one. The tests share that reading: 0.5 reads as 0, takes nothing from the
 * free part and is not plannable.
 */
#include "planning/percent.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/core/exceptions.h"

namespace {

TEST(WholePercent, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, int64_t> cases[] = {
      {40.0, 40}, {40.4, 40}, {40.5, 40}, {40.6, 41}, {41.5, 42}, {0.4, 0},   {0.5, 0},
      {0.6, 1},   {1.5, 2},   {-0.5, 0},  {-1.5, -2}, {9.5, 10},  {20.4, 20}, {70.5, 70}};
  for (auto [value, expected] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(planning::WholePercent(value), expected);
  }
  EXPECT_THROW(planning::WholePercent(std::numeric_limits<double>::quiet_NaN()),
               platform::EConvertError);
}

TEST(FreePercent, EachRowRoundedBeforeSumming) {
  struct Case {
    std::vector<double> rows;
    int64_t free;
  } cases[] = {
      {{}, 100},
      {{30, 20.4, 9.5}, 40},  // 30 + 20 + 10
      {{50.5, 49.5}, 0},      // 50.5 → 50, 49.5 → 50
      {{0.5, 0.5, 0.5}, 100},
      {{60, 60}, -20},
  };
  // The three 0.5 rows tell the two orders apart: each reads as 0 and leaves 100, while rounding
  // their sum of 1.5 to 2 would leave 98. Nothing is clamped, so 60 + 60 leaves -20.
  for (const auto& c : cases) {
    EXPECT_EQ(planning::FreePercent(c.rows), c.free);
    EXPECT_EQ(planning::WholePercentSum(c.rows), 100 - c.free);
  }
}

TEST(IsPlannablePercent, WholeReadingOfAtLeastOne) {
  const std::pair<double, bool> cases[] = {{1, true},
                                           {0.6, true},
                                           {0.5, false},
                                           {0.4, false},
                                           {1e-320, false},
                                           {0, false},
                                           {-3, false},
                                           {100, true},
                                           {std::numeric_limits<double>::infinity(), false},
                                           {std::numeric_limits<double>::quiet_NaN(), false}};
  // Infinity and NaN must answer false here, although WholePercent throws on NaN.
  for (auto [value, ok] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(planning::IsPlannablePercent(value), ok);
  }
}

}  // namespace
