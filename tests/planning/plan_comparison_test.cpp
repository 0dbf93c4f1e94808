/*
 * Checks the comparison of estimated with realized hours: the signed difference, the realized
 * share in percent and the mark for leaving the threshold. ComparePlan handles one pair and
 * ComparePlanTotal a list of lines; DifferenceText, DifferenceHours and ShareText then read the
 * result. Differences and totals are built from the whole seconds each value shows, so a reader
 * can check them by hand. ShareText also depends on the process-wide default format settings,
 * which some tests replace.
 */
#include "planning/plan_comparison.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

namespace {

using planning::ComparePlan;
using planning::Deviation;

// The share is realized over estimated, to one decimal: 1.75 / 42 gives 4.2. With a threshold of
// 10, shares from 90 to 110 stay within, both ends included. An estimate that shows no seconds
// leaves no share to compute, yet any shown realized time still counts as over.
TEST(PlanComparison, DifferenceShareAndMarkOfEachKindOfProcess) {
  platform::SetDefaultFormatSettings(platform::TFormatSettings::BrazilianPortuguese());
  const struct {
    const char* what;
    double estimated, realized, threshold;
    const char* difference;
    double hours;
    std::optional<double> share;
    Deviation deviation;
    const char* share_text;
  } cases[] = {
      {"over", 10, 12, 10, "+02:00:00", 2, 120, Deviation::Over, "120,0 % ▲"},
      {"under", 42, 1.75, 10, "-40:15:00", -40.25, 4.2, Deviation::Under, "4,2 % ▼"},
      {"within", 10, 10.5, 10, "+00:30:00", 0.5, 105, Deviation::Within, "105,0 %"},
      {"on the threshold is within", 10, 11, 10, "+01:00:00", 1, 110, Deviation::Within, "110,0 %"},
      {"on the lower threshold is within", 10, 9, 10, "-01:00:00", -1, 90, Deviation::Within,
       "90,0 %"},
      {"a threshold of 0 marks any gap", 10, 10.25, 0, "+00:15:00", 0.25, 102.5, Deviation::Over,
       "102,5 % ▲"},
      {"planned, nothing realized", 15.75, 0, 10, "-15:45:00", -15.75, 0, Deviation::Under,
       "0,0 % ▼"},
      {"realized with no plan", 0, 0.7, 10, "+00:41:59", 2519.0 / 3600, std::nullopt,
       Deviation::Over, "— ▲"},
      {"no estimate, nothing realized", 0, 0, 10, "00:00:00", 0, std::nullopt, Deviation::Within,
       "—"},
      {"an estimate under a second shows none", 0.0001, 0, 10, "00:00:00", 0, std::nullopt,
       Deviation::Within, "—"},
      {"negative stored values count as none", -3, -1, 10, "00:00:00", 0, std::nullopt,
       Deviation::Within, "—"},
      {"borrow across minutes and hours", 7199.5 / 3600, 2.5, 10, "+00:30:01", 0.5 + 1.0 / 3600,
       125, Deviation::Over, "125,0 % ▲"},
      {"borrow under", 2.5, 7199.5 / 3600, 10, "-00:30:01", -(0.5 + 1.0 / 3600), 80,
       Deviation::Under, "80,0 % ▼"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const planning::PlanComparison got = ComparePlan(c.estimated, c.realized, c.threshold);
    EXPECT_EQ(planning::DifferenceText(got), c.difference);
    // The tolerance covers fractions such as 1/3600 that a double cannot hold exactly; 1e-9 hours
    // is far less than a second.
    EXPECT_NEAR(planning::DifferenceHours(got), c.hours, 1e-9);
    EXPECT_EQ(got.share.has_value(), c.share.has_value());
    // Both sides are tested before being dereferenced, as a mismatch reported above does not end
    // the test.
    if (got.share && c.share) {
      EXPECT_DOUBLE_EQ(*got.share, *c.share);
    }
    EXPECT_EQ(got.deviation, c.deviation);
    EXPECT_EQ(planning::ShareText(got), c.share_text);
  }
}

TEST(PlanComparison, TheDifferenceReadsAsTheShownTextsSubtracted) {
  // 0.7 h shows 00:41:59 and 0.3 h 00:17:59; the raw gap 0.4 h would show 00:23:59.
  EXPECT_EQ(planning::DifferenceText(ComparePlan(0.3, 0.7, 10)), "+00:24:00");
  // Beyond what seconds of a double can hold the subtraction stays exact.
  EXPECT_EQ(planning::DifferenceText(ComparePlan(9.2e18, 9.2e18 + 2048, 10)), "+2048:00:00");
}

TEST(PlanComparison, TheTotalAddsTheShownSecondsOfEveryLine) {
  // Three lines of 00:41:59 each (0.7 h) total 02:05:57, not 02:06:00 nor 02:05:59.
  const planning::PlanHours lines[] = {{1, 0.7}, {1, 0.7}, {0.5, 0.7}};
  EXPECT_EQ(planning::TotalEstimatedText(lines), "02:30:00");
  EXPECT_EQ(planning::TotalRealizedText(lines), "02:05:57");
  const planning::PlanComparison total = planning::ComparePlanTotal(lines, 10);
  EXPECT_EQ(planning::DifferenceText(total), "-00:24:03");
  EXPECT_EQ(planning::ShareText(total), "84,0 % ▼");
  EXPECT_EQ(planning::ShareText(planning::ComparePlanTotal({}, 10)), "—");
  const planning::PlanHours huge[] = {{9.2e18, 0}, {9.2e18, 0}};
  // Each line fits by itself, but the sum of 1.84e19 hours passes the signed 64-bit limit.
  EXPECT_THROW(planning::ComparePlanTotal(huge, 10), platform::EConvertError);
}

TEST(PlanComparison, ShareTextFollowsTheDecimalSeparator) {
  platform::SetDefaultFormatSettings(platform::TFormatSettings::UsEnglish());
  EXPECT_EQ(planning::ShareText(ComparePlan(8, 9, 20)), "112.5 %");
  // Puts the comma back for tests that expect it without choosing settings themselves, such as the
  // total above.
  platform::SetDefaultFormatSettings(platform::TFormatSettings::BrazilianPortuguese());
}

}  // namespace
