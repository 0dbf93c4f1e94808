#include "server/calendar.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "server/demo_data.h"
#include "server/plan_applier.h"
#include "tests/server/unit_db.h"

namespace server {
namespace {

using platform::EncodeDate;

// The month sum reads each share as the screen does; values no service check lets
// through (hand-written rows) fill the month instead of overflowing or throwing.
TEST(WholeSum, ReadsEachShareThenSaturatesOnValuesNoMonthHolds) {
  constexpr int64_t kFull = std::numeric_limits<int64_t>::max();
  const struct {
    std::vector<double> percents;
    int64_t sum;
  } cases[] = {
      {{}, 0},
      {{20.4, 30}, 50},
      {{0.5, 0.5, 0.5}, 0},
      {{40.5, 41.5}, 82},
      {{99.5}, 100},
      {{1e15}, kFull},
      {{1e300, 10}, kFull},
      {{std::numeric_limits<double>::infinity()}, kFull},
      {{std::numeric_limits<double>::quiet_NaN()}, kFull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WholeSum(c.percents), c.sum) << testing::PrintToString(c.percents);
  }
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

// The demo serves on the first working day from today: weekends and FERIADO are
// skipped, a working day is itself, and the time of day is dropped.
TEST(NextWorkingDay, SkipsWeekendsAndHolidays) {
  UnitDb unit;
  auto db = platform::Database::Open(unit.url());
  db->Execute("INSERT INTO FERIADO (DTFERIADO, NMFERIADO) VALUES (:D, 'Natal')",
              {{"D", EncodeDate(2026, 12, 25)}});
  db->Execute("INSERT INTO FERIADO (DTFERIADO, NMFERIADO) VALUES (:D, 'Ano Novo')",
              {{"D", EncodeDate(2027, 1, 1)}});
  const struct {
    platform::TDateTime from, expected;
  } cases[] = {
      {EncodeDate(2026, 12, 23), EncodeDate(2026, 12, 23)},         // Wednesday
      {EncodeDate(2026, 12, 23) + 0.75, EncodeDate(2026, 12, 23)},  // its evening
      {EncodeDate(2026, 12, 25), EncodeDate(2026, 12, 28)},         // Friday holiday
      {EncodeDate(2026, 12, 26), EncodeDate(2026, 12, 28)},         // Saturday
      {EncodeDate(2026, 12, 31) + 0.5, EncodeDate(2026, 12, 31)},   // Thursday
      {EncodeDate(2027, 1, 1), EncodeDate(2027, 1, 4)},             // into Monday
      {EncodeDate(2027, 1, 3), EncodeDate(2027, 1, 4)},             // Sunday
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextWorkingDay(*db, c.from), c.expected) << platform::ToIsoText(c.from);
  }
}

}  // namespace
}  // namespace server
