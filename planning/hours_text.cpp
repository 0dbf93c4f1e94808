#include "planning/hours_text.h"

#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/core/round.h"

namespace planning {

namespace {

// 2^63: the first double that no longer fits in int64_t.
constexpr double kInt64Limit = 9223372036854775808.0;

std::string TwoDigits(int64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

}  // namespace

bool IsShowableNumber(double value) { return std::fabs(value) < kInt64Limit; }

HoursParts SplitHours(double hours) {
  if (!(hours > 0)) return {};
  if (!(hours < kInt64Limit)) {
    throw platform::EConvertError("Hours value too large to show: " + std::to_string(hours));
  }
  HoursParts parts;
  parts.hours = static_cast<int64_t>(hours);
  // Kept in long double on purpose: rounding the fraction back to double would turn
  // 41.99999999999999733 minutes (0.7 h) into 42.
  const long double minutes =
      (static_cast<long double>(hours) - static_cast<long double>(parts.hours)) * 60.0L;
  parts.minutes = static_cast<int>(minutes);
  const long double seconds = (minutes - static_cast<long double>(parts.minutes)) * 60.0L;
  parts.seconds = static_cast<int>(seconds);
  return parts;
}

std::string HoursText(double hours) {
  const HoursParts parts = SplitHours(hours);
  return TwoDigits(parts.hours) + ":" + TwoDigits(parts.minutes) + ":" + TwoDigits(parts.seconds);
}

double ShownHours(double hours) {
  const HoursParts parts = SplitHours(hours);
  // Summed in long double and rounded once, to the double nearest the shown seconds.
  return static_cast<double>(static_cast<long double>(parts.hours) + parts.minutes / 60.0L +
                             parts.seconds / 3600.0L);
}

std::string WholeHoursText(double hours) {
  return std::to_string(platform::Round(hours)) + ":00:00";
}

}  // namespace planning
