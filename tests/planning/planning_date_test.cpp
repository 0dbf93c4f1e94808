/*
 * Checks that a planning date stands for a month as its first day at midnight, whether it is built
 * from a year and month or taken from a date within the month. A month or year out of range
 * throws.
 */
#include "planning/planning_date.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/exceptions.h"

namespace {

using platform::EncodeDate;
using platform::EncodeTime;

TEST(PlanningDate, FirstDayAtMidnight) {
  struct Case {
    int year, month;
    int y, m;
  } cases[] = {{2024, 3, 2024, 3}, {2008, 1, 2008, 1}, {2030, 12, 2030, 12}, {2024, 2, 2024, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    const auto d = planning::PlanningDate(c.year, c.month);
    EXPECT_EQ(d.Value, EncodeDate(c.y, c.m, 1).Value);
    // The fraction of Value is the time of day, so a whole number means midnight.
    EXPECT_EQ(d.Value, std::floor(d.Value));
  }
}

TEST(PlanningDate, RefusesNoMonth) {
  const std::pair<int, int> bad[] = {{2024, 0}, {2024, 13}, {0, 5}, {10000, 1}, {2024, -1}};
  for (auto [y, m] : bad) {
    SCOPED_TRACE(std::to_string(y) + "-" + std::to_string(m));
    EXPECT_THROW(planning::PlanningDate(y, m), platform::EConvertError);
  }
}

TEST(PlanningDate, OfADateInTheMonthDropsDayAndTime) {
  const platform::TDateTime mid{EncodeDate(2024, 3, 15).Value + EncodeTime(13, 45, 10, 500).Value};
  EXPECT_EQ(planning::PlanningDateOf(mid).Value, EncodeDate(2024, 3, 1).Value);
  EXPECT_EQ(planning::NextPlanningDate(mid).Value, EncodeDate(2024, 4, 1).Value);
  // Stepping on from December must carry into the year: month 12 of 2024 becomes month 1 of 2025.
  EXPECT_EQ(planning::NextPlanningDate(EncodeDate(2024, 12, 31)).Value,
            EncodeDate(2025, 1, 1).Value);
}

}  // namespace
