// SqlColumn and SqlRow: one row of a result as the row reader hands it out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/packet.h"
#include "platform/core/variant.h"

namespace platform {

// A result column. Names are reported in upper case on both back ends: SQL folds
// unquoted identifiers (PostgreSQL to lower case), so one case is the only portable
// spelling. `type` is the column's type as the back end reports it.
struct SqlColumn {
  std::string name;
  FieldType type = FieldType::String;
};

// A type the caller wants for a result column, by name (case-insensitive). Needed for
// SQLite expressions (SUM(...), CASE...), which carry no declared type and would
// otherwise read as text; the value is converted to the wanted type.
struct SqlColumnType {
  std::string name;
  FieldType type = FieldType::String;
};
using SqlColumnTypes = std::vector<SqlColumnType>;

// The current row of a result: valid only during the callback that receives it.
// Values are null or of the Variant kind of their column's FieldType.
class SqlRow {
 public:
  SqlRow(const std::vector<SqlColumn>& columns, const std::vector<Variant>& values)
      : columns_(columns), values_(values) {}

  size_t size() const { return values_.size(); }
  const std::vector<SqlColumn>& Columns() const { return columns_; }

  // Value by position; throws EDatabaseError when out of range.
  const Variant& operator[](size_t index) const;
  // Value by column name (case-insensitive); throws EDatabaseError when absent.
  const Variant& operator[](std::string_view name) const;

  // Typed reads of a value; null reads as empty text / 0. Throw EConvertError on a
  // value of another kind.
  std::string Text(size_t index) const;
  double Float(size_t index) const;
  int64_t Integer(size_t index) const;
  TDateTime Date(size_t index) const;

 private:
  const std::vector<SqlColumn>& columns_;
  const std::vector<Variant>& values_;
};

}  // namespace platform
