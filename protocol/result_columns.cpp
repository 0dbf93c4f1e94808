/*
 * Copies a column table into field definitions, one for one and in order, making a std::string of
 * each name.
 */
#include "protocol/result_columns.h"

namespace protocol {

std::vector<platform::FieldDef> ResultFields(std::span<const ResultColumn> columns) {
  std::vector<platform::FieldDef> fields;
  fields.reserve(columns.size());
  for (const ResultColumn& c : columns) fields.push_back({std::string(c.name), c.type, c.size});
  return fields;
}

}  // namespace protocol
