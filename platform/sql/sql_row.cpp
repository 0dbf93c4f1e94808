/*
 * Finds the values of a result row by position or by column name and reads them as text, number or
 * date. The typed reads fetch through the positional operator, so a bad index throws before the
 * null check or a conversion is reached.
 */
#include "platform/sql/sql_row.h"

#include <strings.h>

#include "platform/core/exceptions.h"

namespace platform {

const Variant& SqlRow::operator[](size_t index) const {
  if (index >= values_.size()) {
    throw EDatabaseError("Column " + std::to_string(index) + " out of range");
  }
  return values_[index];
}

const Variant& SqlRow::operator[](std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    const std::string& c = columns_[i].name;
    // The sizes must match first: strncasecmp compares only c.size() characters, so column ID
    // would otherwise match the name IDX.
    if (c.size() == name.size() && strncasecmp(c.data(), name.data(), c.size()) == 0) {
      return values_[i];
    }
  }
  throw EDatabaseError("No column named " + std::string(name));
}

std::string SqlRow::Text(size_t index) const {
  const Variant& v = (*this)[index];
  return v.IsNull() ? std::string() : v.AsString();
}

double SqlRow::Float(size_t index) const {
  const Variant& v = (*this)[index];
  return v.IsNull() ? 0.0 : v.AsDouble();
}

int64_t SqlRow::Integer(size_t index) const {
  const Variant& v = (*this)[index];
  return v.IsNull() ? 0 : v.AsInt64();
}

TDateTime SqlRow::Date(size_t index) const {
  const Variant& v = (*this)[index];
  return v.IsNull() ? TDateTime() : v.AsDateTime();
}

}  // namespace platform
