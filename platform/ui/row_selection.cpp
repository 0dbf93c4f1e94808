/*
 * Works out a new selection from the old one, which it leaves untouched. The toggle's binary
 * search and the union of AddRange both need now.rows sorted and distinct, and each case returns
 * its rows in that form.
 */
#include "platform/ui/row_selection.h"

#include <algorithm>
#include <iterator>

namespace platform {

RowSelection ClickRows(const RowSelection& now, int row, RowClick kind, int current) {
  RowSelection next;
  switch (kind) {
    case RowClick::Plain:
      next.rows = {row};
      next.anchor = row;
      return next;
    case RowClick::Toggle: {
      next.rows = now.rows;
      // Finds either the row or the place to insert it: toggling 3 in {2, 5} gives {2, 3, 5}.
      const auto at = std::lower_bound(next.rows.begin(), next.rows.end(), row);
      if (at != next.rows.end() && *at == row) {
        next.rows.erase(at);
      } else {
        next.rows.insert(at, row);
      }
      next.anchor = row;
      return next;
    }
    case RowClick::Range:
    case RowClick::AddRange: {
      // With anchor 5, a range click on 2 selects 2 to 5 and keeps 5 as the anchor.
      next.anchor = now.anchor > 0 ? now.anchor : current > 0 ? current : row;
      std::vector<int> range;
      const int from = std::min(next.anchor, row), to = std::max(next.anchor, row);
      range.reserve(static_cast<size_t>(to - from + 1));
      for (int r = from; r <= to; ++r) range.push_back(r);
      if (kind == RowClick::Range) {
        next.rows = std::move(range);
      } else {
        std::set_union(now.rows.begin(), now.rows.end(), range.begin(), range.end(),
                       std::back_inserter(next.rows));
      }
      return next;
    }
  }
  return next;
}

}  // namespace platform
