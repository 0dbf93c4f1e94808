/*
 * Checks the date-time value, a count of days from 30 December 1899 whose fraction is the time of
 * day. The tests go from calendar parts to that number and back, then through arithmetic on it,
 * and last through its ISO text. Parts that name no real day or time throw EConvertError.
 */
#include "platform/core/datetime.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/utf8.h"

namespace platform {
namespace {

TEST(DateTime, DaysSinceTheEpochBothWays) {
  // 1 March 1900 is day 61: 1 January is day 2, and 31 + 28 days follow, since 1900 was no leap
  // year.
  const struct {
    int y, m, d;
    double days;
  } cases[] = {
      {1899, 12, 30, 0},   {1899, 12, 31, 1},       {1900, 1, 1, 2},     {1900, 3, 1, 61},
      {1970, 1, 1, 25569}, {2000, 2, 29, 36585},    {2024, 3, 1, 45352}, {2024, 3, 15, 45366},
      {1899, 12, 29, -1},  {9999, 12, 31, 2958465},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d).Value, c.days) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    // Day -1 shows why the day is the floor of the value: -1 + 0.75 is -0.25, which cutting toward
    // zero would turn into day 0.
    DecodeDate(TDateTime(c.days + 0.75), y, m, d);  // the time of day does not matter
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{c.y, c.m, c.d}));
  }
  for (auto [y, m, d] : {std::tuple{2023, 2, 29},
                         {2024, 13, 1},
                         {2024, 4, 31},
                         {0, 1, 1},
                         {10000, 1, 1},
                         {2024, 0, 10}}) {
    EXPECT_THROW(EncodeDate(y, m, d), EConvertError);
    EXPECT_FALSE(IsValidDate(y, m, d));
  }
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
}

TEST(DateTime, TimeOfDayAndArithmetic) {
  const TDateTime t = EncodeTime(10, 30, 15, 250);
  int h, n, s, ms;
  DecodeTime(TDateTime(EncodeDate(2024, 3, 15).Value + t.Value), h, n, s, ms);
  EXPECT_EQ((std::vector<int>{h, n, s, ms}), (std::vector<int>{10, 30, 15, 250}));
  EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0).Value, 0.5);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  const TDateTime friday = EncodeDate(2024, 3, 15);
  EXPECT_EQ(DayOfWeek(friday), 6);  // 1 = Sunday
  EXPECT_EQ(DayOfWeek(friday + 2), 1);
  // 15 + 17 is 32, one day past the end of March.
  EXPECT_EQ(friday + 17, EncodeDate(2024, 4, 1));
  EXPECT_EQ(EncodeDate(2024, 4, 1) - friday, 17.0);
  EXPECT_EQ(DateOf(TDateTime(friday.Value + t.Value)), friday);
  // Adding the time to a day number above 45000 costs its lowest bits, so an exact match cannot be
  // asked for. The tolerance of 1e-9 day is under a tenth of a millisecond.
  EXPECT_NEAR(TimeOf(TDateTime(friday.Value + t.Value)).Value, t.Value, 1e-9);
}

TEST(DateTime, IsoTextOfTheWire) {
  const TDateTime v(EncodeDate(2024, 3, 15).Value + EncodeTime(10, 30, 0, 0).Value);
  EXPECT_EQ(ToIsoText(EncodeDate(2024, 3, 1)), "2024-03-01T00:00:00");
  EXPECT_EQ(ToIsoText(v), "2024-03-15T10:30:00");
  // Milliseconds are written only when they are not zero, and then padded to three digits.
  EXPECT_EQ(ToIsoText(TDateTime(v.Value + EncodeTime(0, 0, 0, 7).Value)),
            "2024-03-15T10:30:00.007");
  EXPECT_EQ(ToIsoText(EncodeDate(1, 1, 1)), "0001-01-01T00:00:00");
  EXPECT_EQ(
      ToIsoText(TDateTime(EncodeDate(9999, 12, 31).Value + EncodeTime(23, 59, 59, 999).Value)),
      "9999-12-31T23:59:59.999");
  EXPECT_EQ(FromIsoText("2024-03-15T10:30:00"), v);
  EXPECT_EQ(FromIsoText("2024-03-15 10:30:00"), v);
  EXPECT_EQ(FromIsoText("2024-03-01"), EncodeDate(2024, 3, 1));
  for (const char* bad : {"", "2024-3-1", "2024-02-30", "2024-03-15T24:00:00", "2024-03-15T10:30",
                          "2024-03-15T10:30:00Z", "2024-03-15T10:30:00.5", "15/03/2024"}) {
    EXPECT_THROW(FromIsoText(bad), EConvertError) << bad;
  }
  // A long bad text is shown cut, but never inside a character.
  try {
    // The first ç is character 40 and takes bytes 40 and 41, so a cut at 40 bytes would leave half
    // a letter in the message.
    FromIsoText(std::string(39, '2') + "çção");
    ADD_FAILURE() << "accepted";
  } catch (const EConvertError& e) {
    EXPECT_TRUE(IsValidUtf8(e.what())) << e.what();
    EXPECT_NE(std::string(e.what()).find(std::string(39, '2') + "ç'"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace platform
