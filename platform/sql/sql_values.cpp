/*
 * Converts values between the database's forms and Variant. Dates go out as ISO-like text; texts,
 * doubles and integers come in through one function each, guided by the wanted FieldType.
 * WantedTypes works out that type per column, the caller's choice replacing the reported one. Text
 * that does not parse as the wanted number throws EConvertError naming the column.
 */
#include "platform/sql/sql_values.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/exceptions.h"

namespace platform::sql_values {

namespace {

// `n` as `width` digits, zeros first; `n` must fit.
char* Digits(char* at, int n, int width) {
  // Fills from the right: 7 in width 2 gives "07". Higher digits that do not fit would be lost.
  for (int i = width - 1; i >= 0; --i, n /= 10) at[i] = static_cast<char>('0' + n % 10);
  return at + width;
}

}  // namespace

std::string DateText(TDateTime t) {
  int y = 0, m = 0, d = 0;
  DecodeDate(t, y, m, d);
  int hh = 0, mm = 0, ss = 0, ms = 0;
  DecodeTime(t, hh, mm, ss, ms);
  // Every statement binds its dates: written digit by digit, not through printf.
  char buf[40];
  // Digits would cut a longer year or garble a negative one, so these go through snprintf.
  if (y < 0 || y > 9999) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    std::string out = buf;
    if (hh != 0 || mm != 0 || ss != 0 || ms != 0) {
      std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", hh, mm, ss);
      out += buf;
      if (ms != 0) {
        std::snprintf(buf, sizeof buf, ".%03d", ms);
        out += buf;
      }
    }
    return out;
  }
  char* at = Digits(buf, y, 4);
  *at++ = '-';
  at = Digits(at, m, 2);
  *at++ = '-';
  at = Digits(at, d, 2);
  // Midnight leaves the date alone, and milliseconds appear only when not zero: "2024-03-05",
  // "2024-03-05 08:05:00", "2024-03-05 08:05:00.250".
  if (hh != 0 || mm != 0 || ss != 0 || ms != 0) {
    *at++ = ' ';
    at = Digits(at, hh, 2);
    *at++ = ':';
    at = Digits(at, mm, 2);
    *at++ = ':';
    at = Digits(at, ss, 2);
    if (ms != 0) {
      *at++ = '.';
      at = Digits(at, ms, 3);
    }
  }
  return std::string(buf, static_cast<size_t>(at - buf));
}

namespace {

double ParseDouble(const std::string& s, const std::string& column) {
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12x" ends early and is refused. Empty
  // text needs its own test: there `end` equals the text's end and it would pass as 0.
  if (s.empty() || end != s.c_str() + s.size()) {
    throw EConvertError("Column " + column + ": \"" + s + "\" is not a number");
  }
  return d;
}

}  // namespace

Variant FromText(std::string text, FieldType want, const std::string& column) {
  switch (want) {
    case FieldType::Float:
      return Variant(ParseDouble(text, column));
    case FieldType::Integer: {
      const double d = ParseDouble(text, column);
      // "3.0" is accepted as 3, "3.5" throws.
      if (std::trunc(d) != d) {
        throw EConvertError("Column " + column + ": \"" + text + "\" is not an integer");
      }
      return Variant(static_cast<int64_t>(d));
    }
    case FieldType::DateTime:
      return Variant(FromIsoText(text));
    case FieldType::String:
      break;
  }
  return Variant(std::move(text));
}

Variant FromDouble(double d, FieldType want) {
  // Only a whole number becomes an integer; 2.5 stays a double rather than lose its fraction.
  if (want == FieldType::Integer && std::trunc(d) == d) return Variant(static_cast<int64_t>(d));
  if (want == FieldType::String) return Variant(Variant(d).DebugText());
  return Variant(d);
}

Variant FromInteger(int64_t v, FieldType want) {
  if (want == FieldType::Float) return Variant(static_cast<double>(v));
  return Variant(v);
}

void WantedTypes(const std::vector<SqlColumn>& columns, const SqlColumnTypes* types,
                 std::vector<FieldType>& wanted) {
  wanted.clear();
  for (const SqlColumn& c : columns) {
    FieldType t = c.type;
    if (types) {
      for (const SqlColumnType& h : *types) {
        // The loop goes on after a match, so the last of several entries for one column wins.
        if (strcasecmp(h.name.c_str(), c.name.c_str()) == 0) t = h.type;
      }
    }
    wanted.push_back(t);
  }
}

}  // namespace platform::sql_values
