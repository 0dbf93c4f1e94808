#include "server/calendar.h"

#include <gtest/gtest.h>

#include "server/demo_data.h"

namespace server {
namespace {

using platform::EncodeDate;

TEST(RoundHalfEven, AsTheScreenReadsPercentages) {
  const std::pair<double, double> cases[] = {
      {12.5, 12}, {13.5, 14},  {0.5, 0},  {0.4, 0},   {0.6, 1},   {40.5, 40}, {40.6, 41},
      {70.5, 70}, {99.5, 100}, {-0.5, 0}, {-1.5, -2}, {20.4, 20}, {9.5, 10},  {100, 100},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(RoundHalfEven(in), out) << in;
}

TEST(PlanningMonth, FirstDaysIgnoreDayAndTime) {
  EXPECT_EQ(FirstOfMonth(EncodeDate(2024, 3, 31) + 0.75), EncodeDate(2024, 3, 1));
  EXPECT_EQ(FirstOfNextMonth(EncodeDate(2024, 12, 15)), EncodeDate(2025, 1, 1));
  EXPECT_EQ(FirstOfNextMonth(EncodeDate(2024, 2, 29)), EncodeDate(2024, 3, 1));
}

TEST(BrazilianHolidays, MovableFeastsFromEaster) {
  struct {
    int year;
    platform::TDateTime carnival_tuesday, good_friday, corpus_christi;
  } cases[] = {
      {2024, EncodeDate(2024, 2, 13), EncodeDate(2024, 3, 29), EncodeDate(2024, 5, 30)},
      {2025, EncodeDate(2025, 3, 4), EncodeDate(2025, 4, 18), EncodeDate(2025, 6, 19)},
      {2026, EncodeDate(2026, 2, 17), EncodeDate(2026, 4, 3), EncodeDate(2026, 6, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    std::vector<Holiday> list = BrazilianHolidays(c.year);
    auto has = [&](platform::TDateTime d) {
      return std::any_of(list.begin(), list.end(), [&](const Holiday& h) { return h.date == d; });
    };
    EXPECT_TRUE(has(c.carnival_tuesday));
    EXPECT_TRUE(has(c.carnival_tuesday - 1.0));
    EXPECT_TRUE(has(c.good_friday));
    EXPECT_TRUE(has(c.corpus_christi));
    EXPECT_TRUE(has(EncodeDate(c.year, 4, 21)));
    EXPECT_TRUE(has(EncodeDate(c.year, 11, 20)));
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const Holiday& a, const Holiday& b) { return a.date < b.date; }));
  }
  // Before 2024 the 20th of November was no national holiday; in 2000 Good Friday fell on
  // Tiradentes, and there is one row for the date.
  auto y2000 = BrazilianHolidays(2000);
  EXPECT_EQ(std::count_if(y2000.begin(), y2000.end(),
                          [](const Holiday& h) { return h.date == EncodeDate(2000, 4, 21); }),
            1);
  EXPECT_EQ(std::count_if(y2000.begin(), y2000.end(),
                          [](const Holiday& h) { return h.date == EncodeDate(2000, 11, 20); }),
            0);
}

}  // namespace
}  // namespace server
