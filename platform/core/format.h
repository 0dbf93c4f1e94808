// Locale-dependent text forms of dates, times and numbers.
//
// Every conversion takes a TFormatSettings; the overloads without one use the process
// default, which starts as the user's locale (FromUserLocale) and can be replaced at
// start-up (host configuration) or by tests. The default is a plain global: set it on
// the user-interface thread only, never while another thread converts.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/datetime.h"
#include "platform/core/round.h"
#include "platform/core/utf8.h"

namespace platform {

struct TFormatSettings {
  // Separators are texts (usually one character). In a format, "/" stands for
  // DateSeparator and ":" for TimeSeparator.
  std::string DateSeparator = "/";
  std::string TimeSeparator = ":";
  std::string DecimalSeparator = ",";
  std::string ThousandSeparator = ".";
  // Patterns in the FormatDateTime notation below.
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongTimeFormat = "hh:nn:ss";
  // Index 0 is January / Sunday.
  std::array<std::string, 12> ShortMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                              "jul", "ago", "set", "out", "nov", "dez"};
  std::array<std::string, 12> LongMonthNames{"janeiro",  "fevereiro", "março",    "abril",
                                             "maio",     "junho",     "julho",    "agosto",
                                             "setembro", "outubro",   "novembro", "dezembro"};
  std::array<std::string, 7> ShortDayNames{"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
  std::array<std::string, 7> LongDayNames{"domingo",      "segunda-feira", "terça-feira",
                                          "quarta-feira", "quinta-feira",  "sexta-feira",
                                          "sábado"};

  // Brazilian Portuguese: "/", "dd/mm/yyyy", "hh:nn:ss", ",". The default members.
  static TFormatSettings BrazilianPortuguese();

  // US English: "/", "mm/dd/yyyy", "hh:nn:ss", ".". For tests and overrides.
  static TFormatSettings UsEnglish();

  // The user's locale from the environment (LC_ALL, LC_TIME, LC_NUMERIC, LANG), read
  // with nl_langinfo without changing the process locale. The C/POSIX locale, or one
  // whose formats cannot be expressed in this notation, gives BrazilianPortuguese for
  // the part concerned.
  static TFormatSettings FromUserLocale();
};

// The process default. First use reads FromUserLocale().
const TFormatSettings& DefaultFormatSettings();

// Replaces the process default (the host configuration's [locale] overrides, tests).
void SetDefaultFormatSettings(const TFormatSettings& settings);

// Formats `value` by `format`. Letters are case-insensitive:
//   d dd        day 1..31 / 01..31        ddd dddd   short / long day name
//   m mm        month 1..12 / 01..12      mmm mmmm   short / long month name
//               (m or mm right after an hour means minutes)
//   yy yyyy     two / four digit year     h hh       hour 0..23 / 00..23
//   n nn        minute                    s ss       second
//   z zzz       millisecond 0..999 / 000..999
//   c           ShortDateFormat, then a blank and LongTimeFormat unless midnight
//   ddddd       ShortDateFormat           tt         LongTimeFormat
//   /           DateSeparator             :          TimeSeparator
//   'x' "x"     literal text              anything else is copied
// Throws EConvertError for a value outside years 1..9999.
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings);
std::string FormatDateTime(std::string_view format, TDateTime value);

// The short date; then a blank and the long time unless the time of day (to the
// millisecond) is exactly midnight.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings);
std::string DateTimeToStr(TDateTime value);
std::string DateToStr(TDateTime value, const TFormatSettings& settings);
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value, const TFormatSettings& settings);
std::string TimeToStr(TDateTime value);

// Reads a date whose day, month and year come in the order of ShortDateFormat,
// separated by DateSeparator; a two-digit year means 19xx from 50 up, 20xx below.
// Leading and trailing blanks are ignored. Throws EConvertError naming the text.
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings);
TDateTime StrToDate(std::string_view text);

// A date as StrToDate, optionally followed by blanks and a time h:n[:s[.z]] with
// TimeSeparator; or a time alone (day 0). Throws EConvertError naming the text.
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings);
TDateTime StrToDateTime(std::string_view text);

// Reads [blanks] [sign] digits [DecimalSeparator digits] [e|E [sign] digits] [blanks].
// No thousand separators; the result must be finite. Throws EConvertError naming the
// text. TryStrToFloat answers nothing instead of throwing.
double StrToFloat(std::string_view text, const TFormatSettings& settings);
double StrToFloat(std::string_view text);
std::optional<double> TryStrToFloat(std::string_view text, const TFormatSettings& settings);

// Up to 15 significant digits, no trailing zeros, DecimalSeparator for the point,
// exponent form ("1,5E-7", "1E20") only for very small or large magnitudes. Throws
// EConvertError for a value that is not finite.
std::string FloatToStr(double value, const TFormatSettings& settings);
std::string FloatToStr(double value);

// Reads [blanks] [sign] digits [blanks] into a 64-bit integer. Throws EConvertError.
int64_t StrToInt64(std::string_view text);

}  // namespace platform
