// Conversions both statement runners of platform_sql share (internal to the library).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/variant.h"
#include "platform/sql/sql_row.h"

namespace platform::sql_values {

// A date as bound to a statement: "YYYY-MM-DD", with " hh:mm:ss" when the time is not
// midnight and ".mmm" when the milliseconds are not zero.
std::string DateText(TDateTime t);

// `text` read as the wanted type: a number (EConvertError unless the whole text is
// one; for Integer also unless it is whole), a date (FromIsoText) or itself.
Variant FromText(std::string text, FieldType want, const std::string& column);

// A number stored as a double or an integer, read as the wanted type: a whole double
// as Integer, a double as its text for String, an integer as Float; else as it is.
Variant FromDouble(double d, FieldType want);
Variant FromInteger(int64_t v, FieldType want);

// The type each column is read as: its own, unless `types` names it (case-insensitive;
// the last hint of a name counts). `types` may be null.
void WantedTypes(const std::vector<SqlColumn>& columns, const SqlColumnTypes* types,
                 std::vector<FieldType>& wanted);

}  // namespace platform::sql_values
