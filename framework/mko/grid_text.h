// What a screen reads of a data grid's cells: which column shows a field, and the text
// a cell holds while the user is typing into it.
#pragma once

#include <string>
#include <string_view>

namespace platform {
class TDBGrid;
}

namespace framework {

// The index, in `grid`'s column collection, of the first column showing the field
// named `field_name` (case-insensitive, as field names are), or -1 when no column
// shows it. Hidden columns count: the index is a position in the collection.
int IndiceCol(const platform::TDBGrid& grid, std::string_view field_name);

// The text the cell of `field_name`'s column holds in the current row.
// With `with_editor` true it is what the user sees at that moment: the cell editor's
// text when the editor is open on that column (typed and not yet written into the
// field), otherwise the field's display text. With `with_editor` false it is always
// the field's text (Text(), what an editor would start from), ignoring an open editor.
// "" when no column shows the field or the grid's dataset is not open.
std::string GridText(const platform::TDBGrid& grid, std::string_view field_name,
                     bool with_editor = true);

}  // namespace framework
