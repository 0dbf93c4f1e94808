// Building TFormatSettings from the C library's locale descriptions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/format.h"

namespace platform {

// A strftime date format ("%d/%m/%Y", "%m/%d/%y", "%d.%m.%Y", "%Y-%m-%d") as a short
// date format and its separator ("dd/mm/yyyy" with "/", where the format's "/" stands
// for the separator). Nothing when it holds a directive this notation cannot express.
struct PosixDateFormat {
  std::string format;
  std::string separator;
};
std::optional<PosixDateFormat> ConvertPosixDateFormat(std::string_view strftime_format);

// A strftime time format ("%H:%M:%S", "%T") as a long time format and its separator.
// Nothing for 12-hour or other inexpressible formats.
std::optional<PosixDateFormat> ConvertPosixTimeFormat(std::string_view strftime_format);

}  // namespace platform
