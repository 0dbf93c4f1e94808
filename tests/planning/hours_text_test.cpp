/*
 * Checks how hours held in a double become clock text, and that a spreadsheet reads the same
 * seconds the screen shows. HoursText cuts off at each step, while WholeHoursText rounds to full
 * hours. ShownHours ties the two displays together: its result goes through SpreadsheetText, a
 * local model of a time cell that rounds, and must come out as the text HoursText gave. The tests
 * share no state and can run in any order.
 */
#include "planning/hours_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "platform/core/exceptions.h"

namespace {

// The fraction is multiplied by 60 and cut twice: 9.999 leaves 0.999 * 60 = 59.94, so 59 minutes,
// then 0.94 * 60 = 56.4, so 56 seconds. Negative values and NaN give zero text instead of an
// error.
TEST(HoursText, TruncatesEachStepInExtendedPrecision) {
  const struct {
    double hours;
    const char* text;
  } cases[] = {
      {1.5, "01:30:00"},
      {0.25, "00:15:00"},
      {12.75, "12:45:00"},
      {7.2, "07:12:00"},
      {100.5, "100:30:00"},
      {9.999, "09:59:56"},
      {0.01, "00:00:36"},
      {3.3, "03:17:59"},
      // Double-precision intermediates would give "00:42:00".
      {0.7, "00:41:59"},
      {9.99, "09:59:24"},
      {10, "10:00:00"},
      {1234.567, "1234:34:01"},
      {0, "00:00:00"},
      {-2, "00:00:00"},
      {-0.0, "00:00:00"},
      {std::numeric_limits<double>::quiet_NaN(), "00:00:00"},
      {-std::numeric_limits<double>::infinity(), "00:00:00"},
      {std::numeric_limits<double>::denorm_min(), "00:00:00"},
      {9.2e18, "9200000000000000000:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hours);
    EXPECT_EQ(planning::HoursText(c.hours), c.text);
  }
}

TEST(HoursText, ValuesBeyondWholeHoursAreRefused) {
  // The middle value is 2^63, one more than a signed 64-bit integer can hold; 9.2e18 above still
  // fits.
  for (double hours : {std::numeric_limits<double>::infinity(), 9223372036854775808.0, 1e300}) {
    SCOPED_TRACE(hours);
    EXPECT_THROW(planning::HoursText(hours), platform::EConvertError);
  }
}

TEST(SplitHours, MinutesAndSecondsStayBelowSixty) {
  // Fractions just below a whole hour must not carry into 60 minutes or seconds.
  for (double hours : {0.9999999999999999, 1.9999999999999998, 23.999999999999996}) {
    SCOPED_TRACE(hours);
    const planning::HoursParts parts = planning::SplitHours(hours);
    EXPECT_EQ(parts.minutes, 59);
    EXPECT_EQ(parts.seconds, 59);
  }
}

// Ties go to the even hour: 7.5 and 8.5 both give 8, and 0.5 gives 0. Unlike HoursText, this keeps
// a negative sign and refuses NaN.
TEST(WholeHoursText, WholeReadingWithoutLeadingZero) {
  const struct {
    double hours;
    const char* text;
  } cases[] = {
      {176, "176:00:00"},   {8, "8:00:00"},     {7.5, "8:00:00"}, {8.5, "8:00:00"},
      {0.4, "0:00:00"},     {0, "0:00:00"},     {0.5, "0:00:00"}, {9.5, "10:00:00"},
      {167.6, "168:00:00"}, {-2.5, "-2:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hours);
    EXPECT_EQ(planning::WholeHoursText(c.hours), c.text);
  }
  EXPECT_THROW(planning::WholeHoursText(std::numeric_limits<double>::quiet_NaN()),
               platform::EConvertError);
}

// "[h]:mm:ss" as a spreadsheet shows a time cell holding `hours` (stored in days):
// rounded to the nearest second.
std::string SpreadsheetText(double hours) {
  // Rounding also absorbs the tiny error left by dividing by 24 and multiplying back.
  const long long seconds = std::llround(hours / 24 * 86400);
  char text[64];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

TEST(ShownHours, ASpreadsheetReadsTheSecondsTheScreenShows) {
  const struct {
    double hours;
    const char* text;  // the screen's and the spreadsheet's
  } cases[] = {
      {113.6, "113:35:59"},     {0.7, "00:41:59"},
      {3.3, "03:17:59"},        {1.5, "01:30:00"},
      {9.999, "09:59:56"},      {0.9999999999999999, "00:59:59"},
      {0.0001, "00:00:00"},     {176, "176:00:00"},
      {1234.567, "1234:34:01"}, {0, "00:00:00"},
      {-2, "00:00:00"},         {std::numeric_limits<double>::quiet_NaN(), "00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hours);
    EXPECT_EQ(planning::HoursText(c.hours), c.text);
    // For 113.6 the screen shows 113:35:59, which is 408959 seconds; the raw value would round to
    // 408960.
    EXPECT_EQ(SpreadsheetText(planning::ShownHours(c.hours)), c.text);
  }
  // The raw value is what a spreadsheet would round up to a second the screen never shows.
  EXPECT_EQ(SpreadsheetText(113.6), "113:36:00");
  EXPECT_THROW(planning::ShownHours(std::numeric_limits<double>::infinity()),
               platform::EConvertError);
}

}  // namespace
