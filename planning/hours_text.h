// Hours as the planning screens show them: a number of hours (1.5 is an hour and a
// half) as hours, minutes and seconds, or as whole hours.
#pragma once

#include <cstdint>
#include <string>

namespace planning {

// Whole hours, minutes (0..59) and seconds (0..59) of a positive number of hours.
struct HoursParts {
  int64_t hours = 0;
  int minutes = 0;
  int seconds = 0;
  friend bool operator==(const HoursParts&, const HoursParts&) = default;
};

// Splits `hours` by truncating at each step: the whole hours, then the minutes of
// (hours - whole) * 60, then the seconds of the minutes' remainder * 60. The fraction
// steps are computed in extended precision (long double, a 64-bit significand on the
// platforms we build for) and never rounded back to double, so a value whose double
// lies just below a whole number of minutes shows one second less (0.7 h is 41 min
// 59 s). A value that is not greater than 0, or not a number, splits into zeros.
// Throws platform::EConvertError for a value too large for 64-bit whole hours,
// infinity included.
HoursParts SplitHours(double hours);

// Whether a number can be shown and counted by the screens at all: finite and less than
// 2^63 in magnitude, the whole numbers their hour and percent texts are made of. Only a
// value written around the service (plain SQL) can be otherwise.
bool IsShowableNumber(double value);

// "hh:mm:ss" of SplitHours(hours): the hours with at least two digits (no upper
// limit, no thousands separator: "100:30:00"), minutes and seconds with exactly two.
// 1.5 gives "01:30:00", 0.7 gives "00:41:59", 0 and negative values "00:00:00".
// Throws as SplitHours.
std::string HoursText(double hours);

// The value HoursText(hours) shows, as a number of hours: SplitHours(hours) put back
// together, so a copy of the value elsewhere (a workbook cell shown "[h]:mm:ss", which
// rounds to the nearest second) reads the same seconds as the screen: 113.6 gives
// 113 h 35 min 59 s, not 113:36:00. 0 for what SplitHours splits into zeros. Throws as
// SplitHours.
double ShownHours(double hours);

// "h:00:00" of the whole-number reading of `hours` (nearest, halves to the even
// neighbour), without a leading zero: 176 gives "176:00:00", 7.5 and 8.5 "8:00:00",
// 0.4 "0:00:00". Throws platform::EConvertError when `hours` is not finite or does
// not fit in 64 bits.
std::string WholeHoursText(double hours);

}  // namespace planning
