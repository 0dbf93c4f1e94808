// TDateTime: days since 30 December 1899 as a double, the fraction being the time of
// day. Calendar arithmetic is proleptic Gregorian; negative values are not supported.
#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace platform {

struct TDateTime {
  double Value = 0.0;

  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double value) : Value(value) {}

  friend constexpr auto operator<=>(TDateTime, TDateTime) = default;
  friend constexpr TDateTime operator+(TDateTime d, double days) {
    return TDateTime(d.Value + days);
  }
  friend constexpr TDateTime operator-(TDateTime d, double days) {
    return TDateTime(d.Value - days);
  }
  friend constexpr double operator-(TDateTime a, TDateTime b) { return a.Value - b.Value; }
};

// Whether year/month/day name a real date (year 1..9999).
bool IsValidDate(int year, int month, int day);

// The date at midnight. Throws EConvertError for an invalid date.
TDateTime EncodeDate(int year, int month, int day);

// Splits the date part (the time of day is ignored).
void DecodeDate(TDateTime value, int& year, int& month, int& day);

// The time of day as a fraction of a day. Throws EConvertError when out of range
// (hour 0..23, minute and second 0..59, millisecond 0..999).
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// Splits the time of day, rounded to the nearest millisecond.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);

// The date part (midnight) and the time part of a value.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

int DaysInMonth(int year, int month);

// ISO 8601 text of the wire format: "YYYY-MM-DDThh:mm:ss", with ".mmm" appended when
// the milliseconds are not zero.
std::string ToIsoText(TDateTime value);

// Reads "YYYY-MM-DD", "YYYY-MM-DDThh:mm:ss" or "YYYY-MM-DDThh:mm:ss.mmm" (a blank may
// stand for the "T"). Throws EConvertError on anything else.
TDateTime FromIsoText(std::string_view text);

}  // namespace platform
