/*
 * Converts between the day count and calendar fields, clock fields and ISO text. Dates pass
 * through two inverse functions that work in 400-year eras, times through whole milliseconds. The
 * encoders check their ranges and throw, while the decoders take the value as it comes; the ISO
 * functions are built on both.
 */
#include "platform/core/datetime.h"

#include <cmath>
#include <cstdio>

#include "platform/core/exceptions.h"
#include "platform/core/utf8.h"

namespace platform {
namespace {

// Day number 0 is 30 December 1899; civil-from-days after H. Hinnant's algorithm,
// shifted so that 1970-01-01 is 25569.
constexpr long kEpochShift = 25569;

long DaysFromCivil(long y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the year's end.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * months + 2) / 5 gives the days before a month counted from March: for 1 May, two months
  // in, 308 / 5 = 61, the 31 days of March and 30 of April.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468 + kEpochShift;
}

void CivilFromDays(long z, int& year, int& month, int& day) {
  z -= kEpochShift;
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take the leap days out, so the quotient stays within 0..399. On the last day
  // of an era, 146096 - 100 + 4 - 1 = 145999, and dividing by 365 gives 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they move to the next calendar year.
  year = static_cast<int>(y + (month <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Milliseconds of the time of day, rounded; a fraction that rounds up to a whole day
// stays on the last millisecond of the day.
long TimeMillis(double value) {
  const double frac = std::fabs(value - std::floor(value));
  long ms = std::lround(frac * 86400000.0);
  if (ms >= 86400000L) ms = 86399999L;
  return ms;
}

}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The early return also keeps the table index in range.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

TDateTime EncodeDate(int year, int month, int day) {
  if (!IsValidDate(year, month, day)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Invalid date: %04d-%02d-%02d", year, month, day);
    throw EConvertError(buf);
  }
  return TDateTime(static_cast<double>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))));
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  // Floor instead of truncation puts a value below zero on the right day: -0.25 is 18:00 of day
  // -1, not a time on day 0.
  CivilFromDays(static_cast<long>(std::floor(value.Value)), year, month, day);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      millisecond < 0 || millisecond > 999) {
    throw EConvertError("Invalid time");
  }
  const double ms = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond;
  return TDateTime(ms / 86400000.0);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  // Rounding does not carry into the next day, which matches DecodeDate: it floors the same value
  // and would still report the old date.
  long ms = TimeMillis(value.Value);
  millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  second = static_cast<int>(ms % 60);
  ms /= 60;
  minute = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

TDateTime DateOf(TDateTime value) { return TDateTime(std::floor(value.Value)); }

TDateTime TimeOf(TDateTime value) { return TDateTime(value.Value - std::floor(value.Value)); }

int DayOfWeek(TDateTime value) {
  // Day 0 (30 December 1899) was a Saturday.
  const long d = static_cast<long>(std::floor(value.Value));
  // The remainder is negative for days far enough before day 0, hence the added 7 and the second
  // remainder. Day 0 gives 6 + 1 = 7, Saturday.
  return static_cast<int>(((d + 6) % 7 + 7) % 7) + 1;
}

std::string ToIsoText(TDateTime value) {
  int y, m, d, hh, nn, ss, ms;
  DecodeDate(value, y, m, d);
  DecodeTime(value, hh, nn, ss, ms);
  if (y >= 0 && y <= 9999) {
    // Written digit by digit: every remote call carries a date, and most packets many.
    std::string out = "0000-00-00T00:00:00";
    // Overwrites the template's zeros from the rightmost digit, so shorter numbers keep their
    // leading zeros.
    const auto put = [&out](size_t at, int n, int width) {
      for (int i = width - 1; i >= 0; --i, n /= 10) {
        out[at + static_cast<size_t>(i)] = static_cast<char>('0' + n % 10);
      }
    };
    put(0, y, 4);
    put(5, m, 2);
    put(8, d, 2);
    put(11, hh, 2);
    put(14, nn, 2);
    put(17, ss, 2);
    if (ms != 0) {
      out += ".000";
      put(20, ms, 3);
    }
    return out;
  }
  char buf[40];
  if (ms != 0) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", y, m, d, hh, nn, ss, ms);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, hh, nn, ss);
  }
  return buf;
}

TDateTime FromIsoText(std::string_view text) {
  auto fail = [&]() -> TDateTime {
    // Cut between characters: the message must stay UTF-8 text.
    throw EConvertError("Invalid date-time text: '" +
                        std::string(text.substr(0, Utf8PrefixBytes(text, 40))) + "'");
  };
  // Returns false when fewer than `n` characters remain, so it can be called ahead of a length
  // check.
  auto digits = [&](size_t pos, size_t n, int& out) {
    if (pos + n > text.size()) return false;
    out = 0;
    for (size_t i = pos; i < pos + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  int y, m, d, hh = 0, nn = 0, ss = 0, ms = 0;
  // The length test must come before text[4] and text[7] are read; the conditions run left to
  // right.
  if (!digits(0, 4, y) || text.size() < 10 || text[4] != '-' || !digits(5, 2, m) ||
      text[7] != '-' || !digits(8, 2, d)) {
    return fail();
  }
  if (text.size() > 10) {
    if ((text[10] != 'T' && text[10] != ' ') || text.size() < 19 || !digits(11, 2, hh) ||
        text[13] != ':' || !digits(14, 2, nn) || text[16] != ':' || !digits(17, 2, ss)) {
      return fail();
    }
    if (text.size() > 19) {
      // A fraction needs exactly three digits: 19 characters, the point and three more make 23, so
      // ".5" is refused.
      if (text.size() != 23 || text[19] != '.' || !digits(20, 3, ms)) return fail();
    }
  }
  // Checked here so that a bad field is reported with the input text rather than by the encoders'
  // own messages.
  if (!IsValidDate(y, m, d) || hh > 23 || nn > 59 || ss > 59) return fail();
  return TDateTime(EncodeDate(y, m, d).Value + EncodeTime(hh, nn, ss, ms).Value);
}

}  // namespace platform
