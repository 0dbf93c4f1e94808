// The [locale] section of the host configuration applied to the date and number
// formats.
#pragma once

#include <map>
#include <string>

#include "platform/core/format.h"

namespace host {

// `base` with the overrides given: date_separator, time_separator, decimal_separator,
// short_date_format, long_time_format (keys in lower case, as HostConfig gives them).
// Throws platform::Exception naming the key for an unknown key or an empty value, so a
// misspelt setting does not go unnoticed.
platform::TFormatSettings WithLocaleOverrides(platform::TFormatSettings base,
                                              const std::map<std::string, std::string>& overrides);

}  // namespace host
