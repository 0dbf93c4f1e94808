#include "platform/core/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/core/exceptions.h"
#include "platform/core/utf8.h"

namespace platform {
namespace {

// Changes ASCII letters alone, independent of the locale, so the bytes of multibyte UTF-8
// characters pass through untouched.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// At most 60 characters of the text, cut between characters so the message stays UTF-8.
std::string Quoted(std::string_view text) {
  const size_t shown = Utf8PrefixBytes(text, 60);
  return "'" + std::string(text.substr(0, shown)) + (shown < text.size() ? "...'" : "'");
}

void AppendNumber(std::string& out, int value, int width) {
  char buf[16];
  // The width is a minimum: 5 at width 2 gives "05", while 123 at width 1 stays "123".
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out += buf;
}

std::unique_ptr<TFormatSettings>& DefaultSlot() {
  // Initialised once, thread-safely; replacing it later is the caller's business.
  static std::unique_ptr<TFormatSettings> slot =
      std::make_unique<TFormatSettings>(TFormatSettings::FromUserLocale());
  return slot;
}

struct Parts {
  int year, month, day, hour, minute, second, ms;
};

// The range test is negated so that NaN, which fails both comparisons, is refused too. The bounds
// are 1 January of year 1 and the day after 31 December 9999; within them the month and weekday
// indexes used by Format are valid.
Parts Split(TDateTime value) {
  // Years 1..9999, the range TDateTime texts can carry.
  if (!(value.Value >= -693593.0 && value.Value < 2958466.0)) {
    throw EConvertError("Date-time value out of range");
  }
  Parts p{};
  DecodeDate(value, p.year, p.month, p.day);
  DecodeTime(value, p.hour, p.minute, p.second, p.ms);
  return p;
}

// One piece of a date-time format: literal text, a separator, or a run of one
// conversion letter (lower case, `count` times in a row in any case).
struct Token {
  enum Kind { kLiteral, kDateSeparator, kTimeSeparator, kRun } kind;
  std::string_view text;  // a literal's text
  char letter = 0;
  size_t count = 0;
};

bool IsConversion(char lower) {
  return std::string_view("dmyhnszct").find(lower) != std::string_view::npos;
}

// The token at fmt[i], moving i past it. A quote left open runs to the end.
Token NextToken(std::string_view fmt, size_t& i) {
  const char c = fmt[i];
  if (c == '\'' || c == '"') {
    const size_t end = fmt.find(c, i + 1);
    const size_t stop = end == std::string_view::npos ? fmt.size() : end;
    const Token t{Token::kLiteral, fmt.substr(i + 1, stop - i - 1)};
    i = stop == fmt.size() ? stop : stop + 1;
    return t;
  }
  if (c == '/' || c == ':') {
    ++i;
    return Token{c == '/' ? Token::kDateSeparator : Token::kTimeSeparator, {}};
  }
  const char l = Lower(c);
  size_t n = 1;
  while (i + n < fmt.size() && Lower(fmt[i + n]) == l) ++n;
  const Token t =
      IsConversion(l) ? Token{Token::kRun, {}, l, n} : Token{Token::kLiteral, fmt.substr(i, n)};
  i += n;
  return t;
}

void Format(std::string& out, std::string_view fmt, const Parts& p, const TFormatSettings& fs,
            int depth);

// Formats nested by "c", "ddddd" and "t" stop two levels down, so that a format
// naming itself ends.
void AppendNested(std::string& out, std::string_view fmt, const Parts& p, const TFormatSettings& fs,
                  int depth) {
  if (depth < 2) Format(out, fmt, p, fs, depth + 1);
}

void AppendDay(std::string& out, size_t n, const Parts& p, const TFormatSettings& fs, int depth) {
  const auto dow = static_cast<size_t>(DayOfWeek(EncodeDate(p.year, p.month, p.day)) - 1);
  if (n <= 2) {
    AppendNumber(out, p.day, static_cast<int>(n));
  } else if (n == 3) {
    out += fs.ShortDayNames[dow];
  } else if (n == 4) {
    out += fs.LongDayNames[dow];
  } else {
    AppendNested(out, fs.ShortDateFormat, p, fs, depth);
  }
}

void AppendMonth(std::string& out, size_t n, const Parts& p, const TFormatSettings& fs) {
  if (n <= 2) {
    AppendNumber(out, p.month, static_cast<int>(n));
  } else {
    const auto& names = n == 3 ? fs.ShortMonthNames : fs.LongMonthNames;
    out += names[static_cast<size_t>(p.month - 1)];
  }
}

// The short date, then a blank and the long time unless the time is midnight.
void AppendDateTime(std::string& out, const Parts& p, const TFormatSettings& fs, int depth) {
  if (depth >= 2) return;
  AppendNested(out, fs.ShortDateFormat, p, fs, depth);
  if (p.hour || p.minute || p.second || p.ms) {
    out += ' ';
    AppendNested(out, fs.LongTimeFormat, p, fs, depth);
  }
}

// One run of a conversion letter; `minutes` says an "m" run means minutes (it follows
// an hour).
void AppendRun(std::string& out, const Token& t, bool minutes, const Parts& p,
               const TFormatSettings& fs, int depth) {
  const int width = t.count == 1 ? 1 : 2;
  switch (t.letter) {
    case 'd':
      AppendDay(out, t.count, p, fs, depth);
      break;
    case 'm':
      if (minutes) {
        AppendNumber(out, p.minute, width);
      } else {
        AppendMonth(out, t.count, p, fs);
      }
      break;
    case 'y':
      AppendNumber(out, t.count <= 2 ? p.year % 100 : p.year, t.count <= 2 ? 2 : 4);
      break;
    case 'h':
      AppendNumber(out, p.hour, width);
      break;
    case 'n':
      AppendNumber(out, p.minute, width);
      break;
    case 's':
      AppendNumber(out, p.second, width);
      break;
    case 'z':
      AppendNumber(out, p.ms, t.count >= 3 ? 3 : 1);
      break;
    case 'c':
      AppendDateTime(out, p, fs, depth);
      break;
    case 't':
      AppendNested(out, t.count == 1 ? "hh:nn" : fs.LongTimeFormat, p, fs, depth);
      break;
  }
}

void Format(std::string& out, std::string_view fmt, const Parts& p, const TFormatSettings& fs,
            int depth) {
  bool after_hour = false;  // literals and separators keep it
  for (size_t i = 0; i < fmt.size();) {
    const Token t = NextToken(fmt, i);
    switch (t.kind) {
      case Token::kLiteral:
        out.append(t.text);
        break;
      case Token::kDateSeparator:
        out += fs.DateSeparator;
        break;
      case Token::kTimeSeparator:
        out += fs.TimeSeparator;
        break;
      case Token::kRun:
        AppendRun(out, t, after_hour, p, fs, depth);
        after_hour = t.letter == 'h';
        break;
    }
  }
}

// Reads 1..4 digits at text[pos], moving pos past them.
bool ReadNumber(std::string_view text, size_t& pos, int& value, size_t& digits) {
  digits = 0;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // A fifth digit fails the reading instead of ending the number, which keeps the value at 9999
    // or below.
    if (++digits > 4) return false;
    value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return digits > 0;
}

bool SkipSeparator(std::string_view text, size_t& pos, std::string_view sep) {
  // An empty separator counts as no match, since it would succeed without moving. On failure `pos`
  // is unchanged, so the caller can try something else. `pos` must not lie beyond the end of the
  // text, or substr throws.
  if (sep.empty() || text.substr(pos, sep.size()) != sep) return false;
  pos += sep.size();
  return true;
}

// The order of day, month and year in a short date format, e.g. "dmy".
std::string DateOrder(std::string_view fmt) {
  std::string order;
  for (size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    if (c == '\'' || c == '"') {
      const size_t end = fmt.find(c, i + 1);
      // With an unclosed quote the rest is literal text, so the scan for letters ends.
      if (end == std::string_view::npos) break;
      i = end;
      continue;
    }
    const char l = Lower(c);
    // The first occurrence of a letter fixes its place: "mm/dd/yyyy" gives "mdy".
    if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
  }
  // A format that lacks a day, month or year falls back to day, month, year.
  return order.size() == 3 ? order : "dmy";
}

bool ParseDate(std::string_view text, const TFormatSettings& fs, TDateTime& out) {
  const std::string order = DateOrder(fs.ShortDateFormat);
  int v[3];
  size_t digits[3];
  size_t pos = 0;
  // Reads three numbers in the order typed; their meaning is assigned afterwards from `order`. A
  // text without a year is therefore refused.
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && !SkipSeparator(text, pos, fs.DateSeparator)) return false;
    if (!ReadNumber(text, pos, v[k], digits[k])) return false;
  }
  if (pos != text.size()) return false;
  int year = 0, month = 0, day = 0;
  for (int k = 0; k < 3; ++k) {
    switch (order[static_cast<size_t>(k)]) {
      case 'd':
        day = v[k];
        break;
      case 'm':
        month = v[k];
        break;
      default:
        year = v[k];
        // The century depends on how many digits were typed: "49" becomes 2049 and "50" becomes
        // 1950, but "0049" stays year 49.
        if (digits[k] <= 2) year += year >= 50 ? 1900 : 2000;
    }
  }
  if (!IsValidDate(year, month, day)) return false;
  out = EncodeDate(year, month, day);
  return true;
}

bool ParseTime(std::string_view text, const TFormatSettings& fs, TDateTime& out) {
  int h = 0, n = 0, s = 0, ms = 0;
  size_t digits = 0;
  size_t pos = 0;
  if (!ReadNumber(text, pos, h, digits) || digits > 2) return false;
  if (!SkipSeparator(text, pos, fs.TimeSeparator)) return false;
  if (!ReadNumber(text, pos, n, digits) || digits > 2) return false;
  // Hours and minutes are required, seconds optional, and a fraction is read only after seconds.
  if (SkipSeparator(text, pos, fs.TimeSeparator)) {
    if (!ReadNumber(text, pos, s, digits) || digits > 2) return false;
    bool fraction = false;
    // A point is accepted besides the DecimalSeparator of the settings, so "10:20:30.5" reads the
    // same under either convention.
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      fraction = true;
    } else {
      fraction = SkipSeparator(text, pos, fs.DecimalSeparator);
    }
    if (fraction) {
      if (!ReadNumber(text, pos, ms, digits) || digits > 3) return false;
      // The digits are a decimal fraction, not a count of milliseconds: ".5" is scaled to 500 and
      // ".05" to 50.
      for (size_t k = digits; k < 3; ++k) ms *= 10;
    }
  }
  if (pos != text.size() || h > 23 || n > 59 || s > 59) return false;
  out = EncodeTime(h, n, s, ms);
  return true;
}

}  // namespace

TFormatSettings TFormatSettings::BrazilianPortuguese() { return TFormatSettings{}; }

TFormatSettings TFormatSettings::UsEnglish() {
  // Starts from the member defaults, the same values BrazilianPortuguese returns, so a member not
  // assigned below keeps its default.
  TFormatSettings fs;
  fs.DateSeparator = "/";
  fs.TimeSeparator = ":";
  fs.DecimalSeparator = ".";
  fs.ThousandSeparator = ",";
  fs.ShortDateFormat = "mm/dd/yyyy";
  fs.LongTimeFormat = "hh:nn:ss";
  fs.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  fs.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                       "July",    "August",   "September", "October", "November", "December"};
  fs.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  fs.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return fs;
}

const TFormatSettings& DefaultFormatSettings() { return *DefaultSlot(); }

void SetDefaultFormatSettings(const TFormatSettings& settings) {
  // The assignment deletes the previous object, so a reference obtained earlier from
  // DefaultFormatSettings must not be used after this call.
  DefaultSlot() = std::make_unique<TFormatSettings>(settings);
}

std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings) {
  std::string out;
  Format(out, format, Split(value), settings, 0);
  return out;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, DefaultFormatSettings());
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}
std::string DateTimeToStr(TDateTime value) { return DateTimeToStr(value, DefaultFormatSettings()); }

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
  // Five letters make Format expand the ShortDateFormat of the settings.
  return FormatDateTime("ddddd", value, settings);
}
std::string DateToStr(TDateTime value) { return DateToStr(value, DefaultFormatSettings()); }

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("tt", value, settings);
}
std::string TimeToStr(TDateTime value) { return TimeToStr(value, DefaultFormatSettings()); }

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
  TDateTime out;
  if (!ParseDate(Trim(text), settings, out)) {
    throw EConvertError(Quoted(text) + " is not a valid date");
  }
  return out;
}
TDateTime StrToDate(std::string_view text) { return StrToDate(text, DefaultFormatSettings()); }

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings) {
  const std::string_view t = Trim(text);
  TDateTime date, time;
  // The first blank separates date from time. Without one the text is tried as a date and then as
  // a time alone, which lands on day 0: "12:00" gives 0.5.
  const size_t blank = t.find_first_of(" \t");
  bool ok;
  if (blank != std::string_view::npos) {
    ok = ParseDate(t.substr(0, blank), settings, date) &&
         ParseTime(Trim(t.substr(blank)), settings, time);
  } else {
    ok = ParseDate(t, settings, date);
    if (!ok) {
      date = TDateTime(0.0);
      ok = ParseTime(t, settings, time);
    }
  }
  if (!ok) throw EConvertError(Quoted(text) + " is not a valid date and time");
  return TDateTime(date.Value + time.Value);
}
TDateTime StrToDateTime(std::string_view text) {
  return StrToDateTime(text, DefaultFormatSettings());
}

std::optional<double> TryStrToFloat(std::string_view text, const TFormatSettings& settings) {
  const std::string_view t = Trim(text);
  // The number is rebuilt in a fixed notation because from_chars knows nothing of the settings.
  std::string plain;  // the number with '.' as its point, for from_chars
  size_t pos = 0;
  if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) {
    if (t[pos] == '-') plain += '-';
    ++pos;
  }
  size_t mantissa_digits = 0;
  while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
    plain += t[pos++];
    ++mantissa_digits;
  }
  // Thousand separators are not skipped: under UsEnglish "1,234" stops at the comma and is
  // refused.
  if (SkipSeparator(t, pos, settings.DecimalSeparator)) {
    plain += '.';
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
      plain += t[pos++];
      ++mantissa_digits;
    }
  }
  // Digits on one side of the point are enough, so ".5" and "5." pass while a lone point or sign
  // does not. This also ensures `plain` is not empty when its first character is read below.
  if (mantissa_digits == 0) return std::nullopt;
  if (pos < t.size() && (t[pos] == 'e' || t[pos] == 'E')) {
    plain += 'e';
    ++pos;
    if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) plain += t[pos++];
    size_t exp_digits = 0;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
      plain += t[pos++];
      ++exp_digits;
    }
    if (exp_digits == 0) return std::nullopt;
  }
  if (pos != t.size()) return std::nullopt;
  double value = 0;
  const char* first = plain.data();
  if (*first == '-') ++first;  // from_chars takes no '+'; the sign is applied below
  auto res = std::from_chars(first, plain.data() + plain.size(), value);
  // A number beyond the range of double, such as 1e999, comes back as an error and yields no
  // value.
  if (res.ec != std::errc() || res.ptr != plain.data() + plain.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return plain[0] == '-' ? -value : value;
}

double StrToFloat(std::string_view text, const TFormatSettings& settings) {
  auto v = TryStrToFloat(text, settings);
  if (!v) throw EConvertError(Quoted(text) + " is not a valid floating point value");
  return *v;
}
double StrToFloat(std::string_view text) { return StrToFloat(text, DefaultFormatSettings()); }

std::string FloatToStr(double value, const TFormatSettings& settings) {
  if (!std::isfinite(value)) throw EConvertError("Cannot show a value that is not a number");
  // Also catches negative zero, which would otherwise print as "-0".
  if (value == 0.0) return "0";
  char buf[40];
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3. The text may
  // therefore read back as a slightly different double.
  std::snprintf(buf, sizeof buf, "%.15g", value);
  std::string_view text(buf);
  std::string mantissa(text.substr(0, text.find('e')));
  std::string out;
  for (char c : mantissa) {
    if (c == '.') {
      out += settings.DecimalSeparator;
    } else {
      out += c;
    }
  }
  const size_t e = text.find('e');
  if (e != std::string_view::npos) {
    int exponent = 0;
    // from_chars rejects a leading plus, so it is skipped, while a minus is kept. Parsing also
    // drops leading zeros: "1e-05" becomes "1E-5" and "1e+20" becomes "1E20".
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    out += 'E';
    out += std::to_string(exponent);
  }
  return out;
}
std::string FloatToStr(double value) { return FloatToStr(value, DefaultFormatSettings()); }

int64_t StrToInt64(std::string_view text) {
  const std::string_view t = Trim(text);
  std::string_view digits = t;
  if (!digits.empty() && digits[0] == '+') {
    digits.remove_prefix(1);
    // Without this "+-5" would pass as -5, since from_chars itself accepts a minus.
    if (!digits.empty() && digits[0] == '-') digits = {};
  }
  int64_t value = 0;
  auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be used up, so "12a" fails, as does a value that does not fit in 64 bits.
  if (digits.empty() || res.ec != std::errc() || res.ptr != digits.data() + digits.size()) {
    throw EConvertError(Quoted(text) + " is not a valid integer value");
  }
  return value;
}

}  // namespace platform
