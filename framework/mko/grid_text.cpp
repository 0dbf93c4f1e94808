/*
 * Both functions start from the column collection: GridText finds the column by field name, then
 * reads either the cell as displayed or the field behind the column.
 */
#include "framework/mko/grid_text.h"

#include "platform/data/dataset.h"
#include "platform/ui/dbgrid.h"

namespace framework {

int IndiceCol(const platform::TDBGrid& grid, std::string_view field_name) {
  return grid.Columns().IndexOfField(std::string(field_name));
}

std::string GridText(const platform::TDBGrid& grid, std::string_view field_name, bool with_editor) {
  const int index = IndiceCol(grid, field_name);
  if (index < 0) return std::string();
  if (with_editor) return grid.CellText(index);
  // A column can have no field behind it, hence the null test below.
  const platform::TField* field = grid.Columns()[index].Field();
  return field != nullptr ? field->Text() : std::string();
}

}  // namespace framework
