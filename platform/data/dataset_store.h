// The state of an open dataset behind TDataSet: its field definitions, its rows with
// their change log, the filter's view of them, the cursor and the edit buffer. Shared
// by the dataset's source files only.
#pragma once

#include <optional>
#include <vector>

#include "platform/data/dataset.h"
#include "platform/data/filter_expr.h"
#include "platform/data/record_store.h"

namespace platform {

struct TDataSet::Store {
  std::vector<FieldDef> defs;
  RecordStore rows;
  std::optional<FilterExpr> filter;  // bound; only while it restricts the rows
  std::vector<int> visible;          // record indexes, while filtering
  int cur = -1;                      // visible position of the current row
  Row buffer;                        // edit buffer
  int edit_record = -1;              // record being edited
  int insert_pos = 0;                // visible position of the row being inserted

  bool filtering() const { return filter.has_value(); }
  int Count() const { return static_cast<int>(filtering() ? visible.size() : rows.size()); }
  int RecordIndex(int pos) const { return filtering() ? visible[static_cast<size_t>(pos)] : pos; }
  // The values of the row at visible position `pos`.
  const Row& At(int pos) const { return rows.Values(static_cast<size_t>(RecordIndex(pos))); }

  void RebuildVisible() {
    visible.clear();
    if (!filter) return;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (filter->Match(rows.Values(i))) visible.push_back(static_cast<int>(i));
    }
  }

  // Keeps `visible` right after a record was inserted at `ri`.
  void RecordInserted(int ri) {
    if (!filtering()) return;
    for (int& v : visible) {
      if (v >= ri) ++v;
    }
  }
  void RecordErased(int ri) {
    if (!filtering()) return;
    for (int& v : visible) {
      if (v > ri) --v;
    }
  }
};

}  // namespace platform
