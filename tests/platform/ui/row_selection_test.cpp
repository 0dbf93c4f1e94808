/*
 * Checks ClickRows, which turns a selection, a clicked row, a click kind and the current row into
 * a new selection. A table tries plain, toggle, range and add-range clicks one at a time,
 * comparing both rows and anchor. A second test feeds each result into the next call, so a wrong
 * anchor shows up in later rows.
 */
#include "platform/ui/row_selection.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::test {
namespace {

TEST(RowSelectionTest, EachClickKindGivesItsRowsAndAnchor) {
  struct Case {
    const char* name;
    RowSelection now;
    int row;
    RowClick kind;
    // Matters for a range only when there is no anchor: clicking row 4 with current 2 gives 2 to
    // 4, and 0 stands for no current row.
    int current;
    // A toggle moves the anchor even when it removes the row: 3 clicked in {1, 3, 5} leaves {1, 5}
    // with anchor 3.
    RowSelection want;
  };
  const std::vector<Case> cases = {
      {"a plain click keeps only its row", {{1, 2, 5}, 2}, 4, RowClick::Plain, 1, {{4}, 4}},
      {"ctrl adds a row in order", {{1, 5}, 5}, 3, RowClick::Toggle, 1, {{1, 3, 5}, 3}},
      {"ctrl on a selected row removes it", {{1, 3, 5}, 1}, 3, RowClick::Toggle, 1, {{1, 5}, 3}},
      {"ctrl on the last selected row leaves none", {{2}, 2}, 2, RowClick::Toggle, 2, {{}, 2}},
      {"shift from the anchor downwards", {{2}, 2}, 5, RowClick::Range, 1, {{2, 3, 4, 5}, 2}},
      {"shift from the anchor upwards, the rest dropped",
       {{1, 6}, 4},
       2,
       RowClick::Range,
       6,
       {{2, 3, 4}, 4}},
      {"shift without an anchor starts from the current row",
       {},
       4,
       RowClick::Range,
       2,
       {{2, 3, 4}, 2}},
      {"shift without anchor nor current row is the row alone",
       {},
       3,
       RowClick::Range,
       0,
       {{3}, 3}},
      {"shift on the anchor itself", {{1, 2, 3}, 2}, 2, RowClick::Range, 1, {{2}, 2}},
      {"ctrl+shift adds the range to the rest",
       {{1, 6}, 3},
       4,
       RowClick::AddRange,
       1,
       {{1, 3, 4, 6}, 3}},
      {"ctrl+shift over rows already selected repeats none",
       {{2, 3, 4}, 5},
       3,
       RowClick::AddRange,
       1,
       {{2, 3, 4, 5}, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RowSelection got = ClickRows(c.now, c.row, c.kind, c.current);
    EXPECT_EQ(got.rows, c.want.rows);
    EXPECT_EQ(got.anchor, c.want.anchor);
  }
}

TEST(RowSelectionTest, ClicksInSequenceBuildOnTheLastRowClicked) {
  RowSelection s;
  s = ClickRows(s, 2, RowClick::Plain, 1);
  s = ClickRows(s, 4, RowClick::Toggle, 2);
  s = ClickRows(s, 6, RowClick::Range, 2);  // from 4, the last clicked, not from 2
  // The range replaced {2, 4}, so row 2 is gone; the add-range below keeps 4 to 6.
  EXPECT_EQ(s.rows, (std::vector<int>{4, 5, 6}));
  s = ClickRows(s, 1, RowClick::Toggle, 2);
  s = ClickRows(s, 2, RowClick::AddRange, 2);  // from 1
  EXPECT_EQ(s.rows, (std::vector<int>{1, 2, 4, 5, 6}));
}

}  // namespace
}  // namespace platform::test
