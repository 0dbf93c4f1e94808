// Pesquisar_Plus: the modal search list over the rows of a data source's dataset.
#pragma once

#include <string>

namespace platform {
class TDataSource;
}

namespace framework {

// Shows the rows of `source`'s dataset in the dialog services' modal search list and
// lets the user choose one.
// - `caption` is "title|message": the list's title, and the message shown instead of
//   the list when the dataset has no rows (a caption without "|" is all title, with a
//   general message).
// - Columns: the dataset's fields, in order, under their display labels; only the
//   visible ones unless `all_fields`. Cells are the fields' display texts.
// - `tell_empty`: with no rows, true shows the message as an information message and
//   no list; false shows nothing. Either way the answer is false. A closed dataset, or
//   no dataset, has no rows.
// Returns true when the user chose a row; the dataset then stands on that row (with
// its scroll events). Otherwise, cancelled or empty, it returns false and the dataset
// is back on the row it stood on before. Reading the rows walks the dataset's cursor
// (display texts are those of the current row) with its controls disabled, so grids
// showing it do not follow each step; its scroll events do fire, so the list is meant
// for lookup datasets, whose scrolling does nothing. A pending edit is settled first,
// as any move does.
// Precondition: an application exists; `source` may be null.
bool Pesquisar_Plus(platform::TDataSource* source, const std::string& caption,
                    bool all_fields = false, bool tell_empty = true);

}  // namespace framework
