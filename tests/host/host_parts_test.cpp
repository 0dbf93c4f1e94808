// The small readers of the scripted host: key names and locale settings.
#include <gtest/gtest.h>

#include "host/key_names.h"
#include "host/locale_overrides.h"
#include "platform/core/exceptions.h"

namespace host {
namespace {

TEST(KeyNames, NamesAndModifiers) {
  using platform::ssCtrl;
  using platform::ssShift;
  struct Case {
    const char* name;
    uint16_t vk;
    platform::TShiftState shift;
  };
  // Modifiers combine as a set, so "Ctrl+Shift+Up" and "Shift+Ctrl+Up" give the same result. A
  // letter key has its capital letter as its code, as with 'E'.
  const Case cases[] = {
      {"Tab", platform::VK_TAB, {}},
      {"Shift+Tab", platform::VK_TAB, ssShift},
      {"Ctrl+Delete", platform::VK_DELETE, ssCtrl},
      {"Ctrl+Shift+Up", platform::VK_UP, ssCtrl | ssShift},
      {"Shift+Ctrl+Up", platform::VK_UP, ssCtrl | ssShift},
      {"Backspace", platform::VK_BACK, {}},
      {"F2", platform::VK_F2, {}},
      {"Enter", platform::VK_RETURN, {}},
      {"F5", platform::VK_F5, {}},
      {"Ctrl+PageDown", platform::VK_NEXT, ssCtrl},
      {"Ctrl+Shift+E", 'E', ssCtrl | ssShift},
  };
  for (const Case& c : cases) {
    const NamedKey k = ParseKeyName(c.name);
    EXPECT_EQ(k.vk, c.vk) << c.name;
    EXPECT_TRUE(k.shift == c.shift) << c.name;
  }
  // Names must match exactly: lower case "tab" and "e" fail, and so does the trailing blank in
  // "Tab ". A modifier needs a key after it and may not repeat, and a letter key is a single
  // letter, so "Ctrl+EE" fails.
  for (const char* bad :
       {"", "tab", "Ctrl+", "Ctrl+Ctrl+Tab", "Alt+Tab", "F3", "Tab ", "e", "Ctrl+EE"}) {
    EXPECT_THROW(ParseKeyName(bad), platform::Exception) << bad;
  }
}

TEST(LocaleOverrides, AppliesKnownKeysAndRefusesOthers) {
  // The overrides are laid over the Brazilian base, so a setting that no key names keeps its base
  // value.
  const platform::TFormatSettings s = WithLocaleOverrides(
      platform::TFormatSettings::BrazilianPortuguese(),
      {{"decimal_separator", "."}, {"short_date_format", "yyyy-mm-dd"}, {"date_separator", "-"}});
  EXPECT_EQ(s.DecimalSeparator, ".");
  EXPECT_EQ(s.ShortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(s.DateSeparator, "-");
  EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss");  // untouched

  // "decimal" is not accepted as a short form of "decimal_separator", and an entry with an empty
  // value raises too.
  for (const auto& bad : std::vector<std::map<std::string, std::string>>{
           {{"decimal", ","}}, {{"time_separator", ""}}}) {
    EXPECT_THROW(WithLocaleOverrides(platform::TFormatSettings::BrazilianPortuguese(), bad),
                 platform::Exception);
  }
}

}  // namespace
}  // namespace host
