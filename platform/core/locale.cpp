/*
 * Translates strftime patterns of the C library into the FormatDateTime notation and lays the
 * user's locale over the Brazilian Portuguese defaults. Both public converters expand a shorthand,
 * then run the shared scanner with their own placeholder and directive table. FromUserLocale
 * decides from the environment which categories count, opens a private locale object and replaces
 * settings one by one, so a part that is missing or inexpressible keeps its default. Every lookup
 * must come before that object is freed.
 */
#include "platform/core/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace platform {
namespace {

// Converts strftime directives through `map`; literal characters become separators.
// The first literal character is the separator; every occurrence of it becomes the
// placeholder `slot` ('/' or ':').
template <class Map>
std::optional<PosixDateFormat> Convert(std::string_view fmt, char slot, Map map) {
  std::string out;
  std::string separator;
  for (size_t i = 0; i < fmt.size(); ++i) {
    const char c = fmt[i];
    if (c == '%') {
      if (++i >= fmt.size()) return std::nullopt;
      char d = fmt[i];
      if (d == 'E' || d == 'O') {  // alternative representations: same fields
        if (++i >= fmt.size()) return std::nullopt;
        d = fmt[i];
      }
      const char* piece = map(d);
      if (!piece) return std::nullopt;
      out += piece;
      continue;
    }
    if (c == '\'' || c == '"' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      return std::nullopt;  // a letter would read as a pattern
    }
    // For "%d. %m. %Y" the point becomes the separator and the blanks are copied, giving "dd/ mm/
    // yyyy" with ".".
    if (separator.empty()) separator = std::string(1, c);
    out += std::string(1, c) == separator ? std::string(1, slot) : std::string(1, c);
  }
  if (out.empty()) return std::nullopt;
  // A pattern without literals, such as "%Y%m%d", still gets a non-empty separator.
  if (separator.empty()) separator = std::string(1, slot);
  return PosixDateFormat{out, separator};
}

// The locale name that governs `category` per POSIX precedence, "" when none is set.
std::string EffectiveName(const char* category) {
  for (const char* var : {"LC_ALL", category, "LANG"}) {
    const char* v = std::getenv(var);
    // An empty variable counts as unset, so the next one in the list is tried.
    if (v && *v) return v;
  }
  return "";
}

// The rfind at position 0 is a prefix test: "C.UTF-8" counts as plain C and the defaults stay.
bool IsPlainC(const std::string& name) {
  return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
}

}  // namespace

std::optional<PosixDateFormat> ConvertPosixDateFormat(std::string_view fmt) {
  if (fmt == "%D") fmt = "%m/%d/%y";
  if (fmt == "%F") fmt = "%Y-%m-%d";
  return Convert(fmt, '/', [](char d) -> const char* {
    switch (d) {
      case 'd':
        return "dd";
      // The blank padding of %e is dropped, since the notation has only d and dd.
      case 'e':
        return "d";
      case 'm':
        return "mm";
      case 'Y':
        return "yyyy";
      case 'y':
        return "yy";
      case 'b':
      case 'h':
        return "mmm";
      case 'B':
        return "mmmm";
      default:
        return nullptr;
    }
  });
}

std::optional<PosixDateFormat> ConvertPosixTimeFormat(std::string_view fmt) {
  if (fmt == "%T") fmt = "%H:%M:%S";
  if (fmt == "%R") fmt = "%H:%M";
  return Convert(fmt, ':', [](char d) -> const char* {
    switch (d) {
      case 'H':
        return "hh";
      case 'k':
        return "h";
      // Minutes are written nn because mm means the month unless it directly follows an hour.
      case 'M':
        return "nn";
      case 'S':
        return "ss";
      default:
        return nullptr;
    }
  });
}

TFormatSettings TFormatSettings::FromUserLocale() {
  TFormatSettings fs = BrazilianPortuguese();
  const bool time_set = !IsPlainC(EffectiveName("LC_TIME"));
  const bool numeric_set = !IsPlainC(EffectiveName("LC_NUMERIC"));
  if (!time_set && !numeric_set) return fs;
  // newlocale reads the environment without touching the process locale; LC_CTYPE is
  // needed for CODESET to name the locale's encoding rather than ASCII.
  locale_t loc =
      newlocale(LC_CTYPE_MASK | LC_TIME_MASK | LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  // Fails, for one, when the environment names a locale that is not installed; the defaults then
  // apply whole.
  if (loc == static_cast<locale_t>(nullptr)) return fs;
  auto info = [&](nl_item item) -> std::string {
    const char* v = nl_langinfo_l(item, loc);
    // Copied at once, because a later nl_langinfo_l call may overwrite the returned buffer.
    return v ? v : "";
  };
  if (time_set) {
    auto date = ConvertPosixDateFormat(info(D_FMT));
    auto time = ConvertPosixTimeFormat(info(T_FMT));
    // Date and time are taken separately: a 12-hour time pattern keeps "hh:nn:ss" while the date
    // is still replaced.
    if (date) {
      fs.ShortDateFormat = date->format;
      fs.DateSeparator = date->separator;
    }
    if (time) {
      fs.LongTimeFormat = time->format;
      fs.TimeSeparator = time->separator;
    }
    // Names only when the locale speaks UTF-8; other encodings would corrupt text.
    const std::string codeset = info(CODESET);
    if (codeset == "UTF-8" || codeset == "utf8") {
      for (int i = 0; i < 12; ++i) {
        const std::string ab = info(static_cast<nl_item>(ABMON_1 + i));
        const std::string full = info(static_cast<nl_item>(MON_1 + i));
        if (!ab.empty() && IsValidUtf8(ab)) fs.ShortMonthNames[static_cast<size_t>(i)] = ab;
        if (!full.empty() && IsValidUtf8(full)) fs.LongMonthNames[static_cast<size_t>(i)] = full;
      }
      for (int i = 0; i < 7; ++i) {
        const std::string ab = info(static_cast<nl_item>(ABDAY_1 + i));
        const std::string full = info(static_cast<nl_item>(DAY_1 + i));
        if (!ab.empty() && IsValidUtf8(ab)) fs.ShortDayNames[static_cast<size_t>(i)] = ab;
        if (!full.empty() && IsValidUtf8(full)) fs.LongDayNames[static_cast<size_t>(i)] = full;
      }
    }
  }
  if (numeric_set) {
    const std::string radix = info(RADIXCHAR);
    const std::string thousands = info(THOUSEP);
    if (!radix.empty() && IsValidUtf8(radix)) fs.DecimalSeparator = radix;
    // Empty is accepted here, unlike for the radix: the locale then has no thousands separator.
    if (IsValidUtf8(thousands)) fs.ThousandSeparator = thousands;
  }
  freelocale(loc);
  return fs;
}

}  // namespace platform
