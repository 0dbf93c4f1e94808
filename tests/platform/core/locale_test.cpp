/*
 * Checks how POSIX date and time patterns become the library's own format strings, and which
 * settings the user's environment yields. When the environment names no usable locale, the result
 * falls back to Brazilian Portuguese. The environment belongs to the whole process, so each change
 * goes through EnvVar, which undoes it.
 */
#include "platform/core/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

TEST(Locale, ConvertsPosixFormats) {
  // The format always carries a slash and the real separator is returned beside it: %d.%m.%Y gives
  // dd/mm/yyyy and a dot. %D and %F are shorthands that are expanded first, and %e is a day
  // without a leading zero.
  const struct {
    const char* posix;
    const char* format;
    const char* separator;
  } dates[] = {
      {"%d/%m/%Y", "dd/mm/yyyy", "/"}, {"%m/%d/%Y", "mm/dd/yyyy", "/"},
      {"%d.%m.%Y", "dd/mm/yyyy", "."}, {"%Y-%m-%d", "yyyy/mm/dd", "-"},
      {"%D", "mm/dd/yy", "/"},         {"%F", "yyyy/mm/dd", "-"},
      {"%e/%m/%y", "d/mm/yy", "/"},
  };
  for (const auto& c : dates) {
    auto got = ConvertPosixDateFormat(c.posix);
    ASSERT_TRUE(got) << c.posix;
    EXPECT_EQ(got->format, c.format) << c.posix;
    EXPECT_EQ(got->separator, c.separator) << c.posix;
  }
  for (const char* bad : {"%x", "%A %d", "", "%d de %B"}) {
    EXPECT_FALSE(ConvertPosixDateFormat(bad)) << bad;
  }
  auto t = ConvertPosixTimeFormat("%T");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->format, "hh:nn:ss");
  EXPECT_EQ(t->separator, ":");
  auto dotted = ConvertPosixTimeFormat("%H.%M.%S");
  ASSERT_TRUE(dotted);
  EXPECT_EQ(dotted->format, "hh:nn:ss");
  EXPECT_EQ(dotted->separator, ".");
  EXPECT_FALSE(ConvertPosixTimeFormat("%r"));  // 12-hour clock
  EXPECT_FALSE(ConvertPosixTimeFormat("%I:%M:%S %p"));
}

// Restores an environment variable on scope exit.
class EnvVar {
 public:
  // A null value removes the variable for the scope instead of setting it.
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old text is copied at once, because setenv may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvVar() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as string literals do.
  const char* name_;
  // Empty when the variable did not exist, which the destructor must tell apart from an empty
  // value.
  std::optional<std::string> old_;
};

TEST(Locale, PlainCLocaleFallsBackToBrazilianPortuguese) {
  // LC_ALL outranks LC_TIME, LC_NUMERIC and LANG, so setting it alone is enough.
  EnvVar all("LC_ALL", "C");
  const TFormatSettings fs = TFormatSettings::FromUserLocale();
  const TFormatSettings br = TFormatSettings::BrazilianPortuguese();
  EXPECT_EQ(fs.ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(fs.DateSeparator, "/");
  EXPECT_EQ(fs.LongTimeFormat, "hh:nn:ss");
  EXPECT_EQ(fs.DecimalSeparator, ",");
  EXPECT_EQ(fs.LongMonthNames, br.LongMonthNames);
}

TEST(Locale, UnsetEnvironmentAndUnknownLocaleFallBack) {
  EnvVar all("LC_ALL", nullptr);
  EnvVar time("LC_TIME", nullptr);
  EnvVar numeric("LC_NUMERIC", nullptr);
  {
    // With the LC variables gone LANG decides; the inner scope restores it before the next case
    // sets it.
    EnvVar lang("LANG", nullptr);
    EXPECT_EQ(TFormatSettings::FromUserLocale().DecimalSeparator, ",");
  }
  EnvVar lang("LANG", "xx_NOWHERE.UTF-8");
  const TFormatSettings fs = TFormatSettings::FromUserLocale();
  EXPECT_EQ(fs.ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(fs.DecimalSeparator, ",");
}

}  // namespace
}  // namespace platform
