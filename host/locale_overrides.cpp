/*
 * Maps each configuration key to the format field it replaces and returns the changed copy, so a
 * throw leaves the caller's formats untouched.
 */
#include "host/locale_overrides.h"

#include "platform/core/exceptions.h"

namespace host {

platform::TFormatSettings WithLocaleOverrides(platform::TFormatSettings base,
                                              const std::map<std::string, std::string>& overrides) {
  for (const auto& [key, value] : overrides) {
    std::string* target = nullptr;
    if (key == "date_separator") {
      target = &base.DateSeparator;
    } else if (key == "time_separator") {
      target = &base.TimeSeparator;
    } else if (key == "decimal_separator") {
      target = &base.DecimalSeparator;
    } else if (key == "short_date_format") {
      target = &base.ShortDateFormat;
    } else if (key == "long_time_format") {
      target = &base.LongTimeFormat;
    } else {
      throw platform::Exception("Unknown setting locale." + key);
    }
    // Checked after the key, so an unknown key with an empty value is reported as unknown.
    if (value.empty()) throw platform::Exception("The setting locale." + key + " is empty");
    *target = value;
  }
  return base;
}

}  // namespace host
