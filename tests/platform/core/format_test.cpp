/*
 * Checks the conversions between text and dates, times, floating-point numbers and integers under
 * different locale settings. Most cases pass a TFormatSettings explicitly, so they do not depend
 * on the process-wide default; the last test replaces that default and puts it back. Formatting
 * expands a pattern from left to right, where the meaning of "m" depends on what came before it.
 * The readers accept text in the locale's own order and separators, and otherwise throw
 * EConvertError with the rejected text quoted. Round trips tie the two directions together.
 */
#include "platform/core/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/core/exceptions.h"
#include "platform/core/utf8.h"

namespace platform {
namespace {

// These must stay above kDotted: namespace-scope objects in one source file are initialized in
// order of definition, and Dotted() copies kBr.
const TFormatSettings kBr = TFormatSettings::BrazilianPortuguese();
const TFormatSettings kUs = TFormatSettings::UsEnglish();

// Adds the day number to the time as a fraction of a day, so 10:30 contributes 0.4375. The
// defaults give midnight.
TDateTime At(int y, int m, int d, int hh = 0, int nn = 0, int ss = 0, int ms = 0) {
  return TDateTime(EncodeDate(y, m, d).Value + EncodeTime(hh, nn, ss, ms).Value);
}

// Uses separators unlike those in the patterns, which shows that "/" and ":" are placeholders:
// "hh:nn" at 10:30 becomes "10h30".
TFormatSettings Dotted() {
  TFormatSettings fs = kBr;
  fs.DateSeparator = ".";
  fs.TimeSeparator = "h";
  return fs;
}
const TFormatSettings kDotted = Dotted();

// A run of "m" normally means the month, so "mm/yyyy" gives 03/2024, but right after an hour it
// means minutes, so "hh:mm" gives 13:45. Quoted text is copied without its quotes. "c" writes the
// short date and adds the long time when the time is not midnight.
TEST(FormatDateTime, PatternsUnderEachLocale) {
  const struct {
    const char* format;
    TDateTime value;
    const TFormatSettings* fs;
    const char* expected;
  } cases[] = {
      {"MM/YYYY", At(2024, 3, 15), &kBr, "03/2024"},
      {"mm/yyyy", At(2024, 3, 15), &kBr, "03/2024"},
      {"MM/YYYY", At(2024, 3, 15), &kUs, "03/2024"},
      {"MM/YYYY", At(2024, 11, 1), &kDotted, "11.2024"},
      {"dd/mm/yyyy", At(2008, 3, 1), &kBr, "01/03/2008"},
      {"d/m/yy", At(2008, 3, 1), &kBr, "1/3/08"},
      {"DD/MM/YYYY", At(1999, 12, 31), &kUs, "31/12/1999"},
      {"hh:nn:ss", At(2024, 3, 15, 9, 5, 7), &kBr, "09:05:07"},
      {"h:n:s", At(2024, 3, 15, 9, 5, 7), &kBr, "9:5:7"},
      {"hh:mm", At(2024, 3, 15, 13, 45), &kBr, "13:45"},  // m after an hour: minutes
      {"hh:nn:ss.zzz", At(2024, 3, 15, 23, 59, 59, 250), &kBr, "23:59:59.250"},
      {"hh:nn", At(2024, 3, 15, 10, 30), &kDotted, "10h30"},
      {"'Dia' dd 'de' mmmm", At(2024, 3, 15), &kBr, "Dia 15 de março"},
      {"\"mm\"/mm", At(2024, 3, 15), &kBr, "mm/03"},
      {"mmm yyyy", At(2024, 3, 15), &kUs, "Mar 2024"},
      {"dddd", At(2024, 3, 15), &kBr, "sexta-feira"},
      {"ddd", At(2024, 3, 17), &kUs, "Sun"},
      {"c", At(2024, 3, 15), &kBr, "15/03/2024"},
      {"c", At(2024, 3, 15, 10, 30), &kUs, "03/15/2024 10:30:00"},
      {"ddddd", At(2024, 3, 15, 10, 30), &kUs, "03/15/2024"},
      {"tt", At(2024, 3, 15, 10, 30), &kBr, "10:30:00"},
  };
  for (const auto& c : cases) {
    // The format is added to the message because one loop covers the whole table and a failure
    // would not otherwise tell which pattern was used.
    EXPECT_EQ(FormatDateTime(c.format, c.value, *c.fs), c.expected) << c.format;
  }
}

TEST(FormatDateTime, DateTimeToStrLeavesOutMidnight) {
  const struct {
    TDateTime value;
    const TFormatSettings* fs;
    const char* expected;
  } cases[] = {
      {At(2024, 3, 15), &kBr, "15/03/2024"},
      {At(2024, 3, 15, 0, 0, 1), &kBr, "15/03/2024 00:00:01"},
      {At(2024, 3, 15, 10, 30), &kBr, "15/03/2024 10:30:00"},
      {At(2024, 3, 15), &kUs, "03/15/2024"},
      {At(2024, 3, 15, 23, 59, 59), &kUs, "03/15/2024 23:59:59"},
      {At(1899, 12, 30), &kBr, "30/12/1899"},
      // A fraction below half a millisecond is midnight.
      {TDateTime(EncodeDate(2024, 3, 15).Value + 1e-10), &kBr, "15/03/2024"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeToStr(c.value, *c.fs), c.expected);
  }
  EXPECT_EQ(DateToStr(At(2024, 3, 15, 10, 0), kBr), "15/03/2024");
  EXPECT_EQ(TimeToStr(At(2024, 3, 15, 10, 0), kBr), "10:00:00");
  // A billion days is millions of years ahead, so the value is refused even though only the day is
  // asked for.
  EXPECT_THROW(FormatDateTime("dd", TDateTime(1e9), kBr), EConvertError);
}

// Where the notation is easy to get wrong: run lengths, case, what "m" means after an
// hour, quotes left open, and formats that name themselves.
TEST(FormatDateTime, EdgesOfTheNotation) {
  TFormatSettings looping = kBr;
  looping.ShortDateFormat = "c";  // would name itself for ever
  // With both formats looping, "c" expands to the date format, a blank and the time format. The
  // nested "c" adds one more blank before expansion stops, and "tt" adds nothing, which makes two
  // blanks. "ddddd" enters through the nested "c" alone and so gives one.
  looping.LongTimeFormat = "tt";
  TFormatSettings dashed = kBr;
  // The dashes are literal, so the date separator does not replace them. The "dddddd" case also
  // shows that a run longer than five still takes the short date format.
  dashed.ShortDateFormat = "yyyy-mm-dd";
  const struct {
    const char* format;
    TDateTime value;
    const TFormatSettings* fs;
    const char* expected;
  } cases[] = {
      {"Mm/yYyY", At(2024, 3, 5), &kBr, "03/2024"},  // a run counts whatever the case
      {"yy yyy yyyyy", At(2005, 3, 5), &kBr, "05 2005 2005"},
      {"yyyy", At(5, 3, 5), &kBr, "0005"},
      {"mmmmm", At(2024, 3, 5), &kBr, "março"},
      {"dddddd", At(2024, 3, 5), &dashed, "2024-03-05"},
      {"hh mm", At(2024, 3, 5, 7, 9), &kBr, "07 09"},        // still after the hour
      {"h'h'm", At(2024, 3, 5, 7, 9), &kBr, "7h9"},          // a quote keeps it too
      {"hh:mmm", At(2024, 3, 5, 7, 9), &kBr, "07:09"},       // minutes take two digits
      {"hh dd mm", At(2024, 3, 5, 7, 9), &kBr, "07 05 03"},  // a day ends it
      {"hh nn mm", At(2024, 3, 5, 7, 9), &kBr, "07 09 03"},  // so do minutes
      {"z zz zzz zzzz", At(2024, 3, 5, 0, 0, 0, 7), &kBr, "7 7 007 007"},
      {"t", At(2024, 3, 5, 7, 9, 30), &kBr, "07:09"},
      {"c", At(2024, 3, 5, 0, 0, 0, 1), &kBr, "05/03/2024 00:00:00"},  // a millisecond counts
      {"'open", At(2024, 3, 5), &kBr, "open"},
      {"\"dd'mm\"", At(2024, 3, 5), &kBr, "dd'mm"},
      {"dd'' x", At(2024, 3, 5), &kBr, "05 x"},
      {"aa#1 bb", At(2024, 3, 5), &kBr, "aa#1 bb"},
      {"", At(2024, 3, 5), &kBr, ""},
      {"dd/mm", At(2024, 3, 5), &kDotted, "05.03"},
      // A format that names itself stops two levels down, leaving the blanks that
      // part a date from its time.
      {"c", At(2024, 3, 5, 10, 30), &looping, "  "},
      {"ddddd", At(2024, 3, 5, 10, 30), &looping, " "},
      {"tt", At(2024, 3, 5, 10, 30), &looping, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDateTime(c.format, c.value, *c.fs), c.expected) << c.format;
  }
}

// The same text can be valid in one locale and not in another: 15/03/2024 fails in the US order
// because there is no month 15. Blanks around the date are accepted, but a missing or extra part,
// a foreign separator, a five-digit year or a day that the calendar lacks is refused.
TEST(StrToDate, ReadsInTheLocaleOrder) {
  const struct {
    const char* text;
    const TFormatSettings* fs;
    TDateTime expected;
  } good[] = {
      {"15/03/2024", &kBr, At(2024, 3, 15)},
      {"1/3/2008", &kBr, At(2008, 3, 1)},
      {"01/03/2008", &kBr, At(2008, 3, 1)},
      {"03/15/2024", &kUs, At(2024, 3, 15)},
      {" 15/03/2024 ", &kBr, At(2024, 3, 15)},
      {"15/03/24", &kBr, At(2024, 3, 15)},
      {"15/03/99", &kBr, At(1999, 3, 15)},
      {"29/02/2024", &kBr, At(2024, 2, 29)},
      // The pivot of two-digit years: 49 is the last 20xx year, 50 the first 19xx one.
      {"15/03/49", &kBr, At(2049, 3, 15)},
      {"15/03/50", &kBr, At(1950, 3, 15)},
  };
  for (const auto& c : good) {
    EXPECT_EQ(StrToDate(c.text, *c.fs), c.expected) << c.text;
  }
  const struct {
    const char* text;
    const TFormatSettings* fs;
  } bad[] = {
      {"15/03/2024", &kUs}, {"29/02/2023", &kBr}, {"2024-03-15", &kBr},
      {"", &kBr},           {"15/03", &kBr},      {"15/03/2024/1", &kBr},
      {"aa/bb/cccc", &kBr}, {"15.03.2024", &kBr}, {"15/03/20245", &kBr},
  };
  for (const auto& c : bad) {
    // A plain try block is used because the message is checked as well as the type. ADD_FAILURE
    // records the failure, and the loop goes on to the remaining texts.
    try {
      StrToDate(c.text, *c.fs);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const EConvertError& e) {
      // The text must appear between single quotes; for the empty text that means two quotes side
      // by side.
      EXPECT_NE(std::string(e.what()).find(std::string("'") + c.text + "'"), std::string::npos)
          << e.what();
    }
  }
}

// A long rejected text is cut in its message, never inside a character: the message
// travels on as UTF-8 text (dialogs, logs, JSON).
TEST(ConvertErrors, CutLongTextAtACharacterBoundary) {
  // Each "ç" takes two bytes, so the first fills bytes 60 and 61. A cut after 60 bytes would split
  // it; the expected message keeps 60 whole characters, which are 61 bytes, before the dots.
  const std::string text = std::string(59, 'x') + "çção";
  // The void() signature lets readers with different result types share one loop. The lambdas hold
  // text by reference, so it must outlive them.
  const std::function<void()> readers[] = {
      [&] { StrToDate(text, kBr); },
      [&] { StrToDateTime(text, kBr); },
      [&] { StrToFloat(text, kBr); },
      [&] { StrToInt64(text); },
  };
  for (const auto& read : readers) {
    try {
      read();
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& e) {
      const std::string message = e.what();
      EXPECT_TRUE(IsValidUtf8(message)) << message;
      EXPECT_NE(message.find(std::string(59, 'x') + "ç...'"), std::string::npos) << message;
    }
  }
}

// A time alone is read as a bare fraction of a day with no date added. Seconds may be left out,
// but a lone "10" is refused. The digits after the point are a decimal fraction, so "09.5" means 9
// seconds and 500 milliseconds, not 5.
TEST(StrToDateTime, ReadsDateTimeAndTimeAlone) {
  const struct {
    const char* text;
    const TFormatSettings* fs;
    TDateTime expected;
  } good[] = {
      {"15/03/2024", &kBr, At(2024, 3, 15)},
      {"15/03/2024 10:30:00", &kBr, At(2024, 3, 15, 10, 30)},
      {"15/03/2024 10:30", &kBr, At(2024, 3, 15, 10, 30)},
      {"15/03/2024  7:05:09.5", &kBr, At(2024, 3, 15, 7, 5, 9, 500)},
      {"03/15/2024 23:59:59", &kUs, At(2024, 3, 15, 23, 59, 59)},
      {"10:30", &kBr, TDateTime(EncodeTime(10, 30, 0, 0).Value)},
  };
  for (const auto& c : good) {
    EXPECT_DOUBLE_EQ(StrToDateTime(c.text, *c.fs).Value, c.expected.Value) << c.text;
  }
  for (const char* bad : {"15/03/2024 24:00", "15/03/2024 10:60", "15/03/2024 x", "10", ""}) {
    EXPECT_THROW(StrToDateTime(bad, kBr), EConvertError) << bad;
  }
  // Round trip through the default text of a date-time.
  const TDateTime v = At(2024, 3, 15, 13, 5, 7);
  EXPECT_EQ(StrToDateTime(DateTimeToStr(v, kBr), kBr), v);
  EXPECT_EQ(StrToDateTime(DateTimeToStr(v, kUs), kUs), v);
}

// Only the locale's decimal separator is accepted, and grouping is refused, so "1.000,5" fails
// even where "." groups thousands. Digits may be missing on one side of the separator but not on
// both. An exponent needs digits, and a result too large for a double, such as 1e999, is an error
// rather than infinity.
TEST(StrToFloat, UsesTheLocaleDecimalSeparator) {
  const struct {
    const char* text;
    const TFormatSettings* fs;
    double expected;
  } good[] = {
      {"40,5", &kBr, 40.5},
      {"40.5", &kUs, 40.5},
      {"-0,25", &kBr, -0.25},
      {"+7", &kBr, 7},
      {" 12 ", &kBr, 12},
      {"9999999", &kBr, 9999999},
      {"999999,5", &kBr, 999999.5},
      {"1,5E3", &kBr, 1500},
      {"1e-2", &kUs, 0.01},
      {"5,", &kBr, 5},
      {",5", &kBr, 0.5},
  };
  for (const auto& c : good) {
    EXPECT_DOUBLE_EQ(StrToFloat(c.text, *c.fs), c.expected) << c.text;
  }
  const struct {
    const char* text;
    const TFormatSettings* fs;
  } bad[] = {
      {"40.5", &kBr},    {"40,5", &kUs}, {",", &kBr},   {"", &kBr},
      {"1.000,5", &kBr}, {"abc", &kBr},  {"1e", &kBr},  {"1e999", &kBr},
      {"--1", &kBr},     {"1 2", &kBr},  {"nan", &kUs}, {"inf", &kUs},
  };
  for (const auto& c : bad) {
    EXPECT_THROW(StrToFloat(c.text, *c.fs), EConvertError) << c.text;
    // The Try form must refuse the same texts, but with an empty result instead of an exception.
    EXPECT_FALSE(TryStrToFloat(c.text, *c.fs).has_value()) << c.text;
  }
}

// At most 15 significant digits are written, as 1/3 shows, so a double that needs more does not
// read back exactly. Negative zero loses its sign, and large exponents carry no plus sign.
TEST(FloatToStr, ShortestTextUnderEachLocale) {
  const struct {
    double value;
    const TFormatSettings* fs;
    const char* expected;
  } cases[] = {
      {40.5, &kBr, "40,5"},
      {40.5, &kUs, "40.5"},
      {100, &kBr, "100"},
      {-0.25, &kBr, "-0,25"},
      {0.1, &kBr, "0,1"},
      {0.0, &kBr, "0"},
      {-0.0, &kBr, "0"},
      {1e20, &kBr, "1E20"},
      {1.5e-7, &kBr, "1,5E-7"},
      {9999999, &kBr, "9999999"},
      {1.0 / 3, &kUs, "0.333333333333333"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.value, *c.fs), c.expected) << c.value;
  }
  EXPECT_THROW(FloatToStr(std::nan(""), kBr), EConvertError);
  // These values need far fewer than 15 digits, so their text is enough to restore them.
  for (double v : {40.5, 0.1, 123456.789, -7.25}) {
    EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(v, kBr), kBr), v);
  }
}

// One sign and surrounding blanks are accepted, and a leading zero does not change the base. The
// 20-digit number exceeds the signed 64-bit range and is refused rather than wrapped.
TEST(StrToInt64, ReadsWholeNumbers) {
  EXPECT_EQ(StrToInt64("03"), 3);
  EXPECT_EQ(StrToInt64(" -12 "), -12);
  EXPECT_EQ(StrToInt64("+5"), 5);
  for (const char* bad : {"", "1.5", "x", "+-5", "99999999999999999999"}) {
    EXPECT_THROW(StrToInt64(bad), EConvertError) << bad;
  }
}

TEST(DefaultFormatSettings, CanBeReplaced) {
  // A copy rather than a reference, so the replacements below cannot change what is restored at
  // the end. The calls without a settings argument follow the current default.
  const TFormatSettings saved = DefaultFormatSettings();
  SetDefaultFormatSettings(kUs);
  EXPECT_EQ(DateTimeToStr(At(2024, 3, 15)), "03/15/2024");
  EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
  SetDefaultFormatSettings(kBr);
  EXPECT_EQ(DateTimeToStr(At(2024, 3, 15)), "15/03/2024");
  EXPECT_EQ(FormatDateTime("MM/YYYY", At(2024, 3, 15)), "03/2024");
  SetDefaultFormatSettings(saved);
}

}  // namespace
}  // namespace platform
