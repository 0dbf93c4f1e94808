// The rows a multi-selecting grid holds, as data, and how a click or a shifted arrow
// changes them. Rows are positions from 1; the selection is kept sorted, without
// repeats. A pure rule: the grid applies it and keeps the result.
#pragma once

#include <vector>

namespace platform {

enum class RowClick {
  Plain,     // only the row clicked; it becomes the anchor
  Toggle,    // Ctrl: the row in or out, the rest kept; it becomes the anchor
  Range,     // Shift: the rows from the anchor to the row, nothing else; anchor kept
  AddRange,  // Ctrl+Shift: the rows from the anchor to the row added to the rest
};

struct RowSelection {
  std::vector<int> rows;  // sorted, distinct, each from 1
  int anchor = 0;         // the row a range starts from; 0 while none was clicked
  friend bool operator==(const RowSelection&, const RowSelection&) = default;
};

// The selection after a click of `kind` on `row` (from 1). A range without an anchor
// starts from `current` (the grid's current row, 0 when none: then from `row`), which
// becomes the anchor.
RowSelection ClickRows(const RowSelection& now, int row, RowClick kind, int current);

}  // namespace platform
