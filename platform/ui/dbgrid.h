// TDBGrid: a data-aware grid over the dataset of a TDataSource.
//
// Cells and columns. The current row is the dataset's current row; the current
// column is SelectedIndex (SelectedField its field). Changing the current column, by
// the user or by program (SetSelectedIndex, SetSelectedField, a field's FocusControl):
//   1. the cell editor's pending text is written into the field (conversion errors
//      propagate and keep the column),
//   2. OnColExit fires while the old column is still current; an exception keeps the
//      column and propagates,
//   3. the column changes, the cell editor closes,
//   4. OnColEnter fires.
//
// Editing (dgEditing, a data source with AutoEdit, a field and column not read-only):
//   - typing a character starts an edit of the row (the dataset's before-events may
//     veto) and opens the cell editor, the character replacing the cell's text; F2
//     (or Backspace) opens it keeping the text; further characters edit it;
//   - leaving the cell (another column, another row, the grid losing the focus, a
//     post) writes the editor's text into the field;
//   - Enter writes and posts; Escape closes the editor and cancels the row;
//   - Up/Down move rows (the dataset settles a pending edit: posted when modified,
//     cancelled otherwise); Down on the last row appends, except from a new row still
//     unchanged, in the same column; Insert inserts; a new row opened otherwise (Insert,
//     a command) starts in the first visible column; Ctrl+Delete asks
//     Dialogs().Confirm (dgConfirmDelete) and deletes;
//   - a new row left unchanged is cancelled when the grid loses the focus
//     (dgCancelOnExit);
//   - the cell editor follows the field's EditMask (MaskedEditBuffer): it shows the
//     mask's layout and takes only characters that fit their positions; writing an
//     incomplete required position raises EConvertError.
// Tab and Shift+Tab move between columns (dgTabs; from the last column to the next
// row), otherwise between controls.
//
// Rows shown. The grid shows VisibleRowCount rows from TopRow on: as many whole rows as
// fit in its Height below the titles (at least one), or every row while it has no
// height (0: never sized, as aligned grids are in the headless model). The rows are
// the dataset's display rows (TDataSet::DisplayRowCount: the visible rows and, while
// inserting, the new row). The top row follows the current row: a current row above
// the top becomes the top row, one below the last shown row becomes the last shown
// row, otherwise the top stays; it never leaves empty room below while rows above are
// hidden.
//
// Selecting rows (dgMultiSelect). Besides the current row the grid holds a selection of
// rows (RowSelection's rule): a plain click makes it the row clicked (and moves the
// current row there, as without the option); Ctrl+click adds or removes the row and
// Shift+click selects the rows from the last row clicked to it (Ctrl+Shift adds them),
// both without moving the current row, so the row the form works on stays while others
// are picked; Shift+Up/Down move the current row and extend the selection from the
// last row clicked to it; plain Up/Down make it the new current row. The selection
// holds row positions: it is emptied when they may name other rows (the dataset
// opens, loads, closes, inserts, deletes, refilters: TDataSet::RowsVersion) and when
// the data source changes. Selected rows paint highlighted. Without the option the
// selection stays empty and the modifiers of a click are ignored.
//
// Events (besides those of every windowed control):
//   OnColEnter, OnColExit  see above.
//   OnEditButtonClick      the user clicked the ellipsis button of the current cell.
//   OnDeleteQuery          before Ctrl+Delete asks: a handler may refuse the delete,
//                          and then nothing is asked.
//   OnDrawColumnCell(sender, rect, data_col, column, state)
//                          during Paint, after the default drawing of each data cell
//                          of each shown row (background in the brush colour, the
//                          field's display text); rows top to bottom, cells left to
//                          right. data_col is the column's index in Columns(); rect the
//                          cell in that row; state Selected/Focused only for the current
//                          cell. While it runs the dataset's fields read the row being
//                          drawn (TDataSet::DisplayRow): the current row its edit buffer
//                          while editing, others their stored values; the handler may
//                          not move the cursor or write fields (EDatabaseError). The
//                          canvas still holds the brush and font of the default drawing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/columns.h"
#include "platform/ui/control.h"
#include "platform/ui/edit_buffer.h"
#include "platform/ui/mask.h"
#include "platform/ui/row_selection.h"

namespace platform {

class TDataSource;
class TDataSet;
class TField;

enum TDBGridOption : unsigned {
  dgEditing = 1u << 0,
  dgAlwaysShowEditor = 1u << 1,
  dgTitles = 1u << 2,
  dgIndicator = 1u << 3,
  dgColumnResize = 1u << 4,
  dgColLines = 1u << 5,
  dgRowLines = 1u << 6,
  dgTabs = 1u << 7,
  dgRowSelect = 1u << 8,
  dgAlwaysShowSelection = 1u << 9,
  dgConfirmDelete = 1u << 10,
  dgCancelOnExit = 1u << 11,
  dgMultiSelect = 1u << 12,
};
using TDBGridOptions = unsigned;

struct TGridDrawState {
  bool Selected = false;
  bool Focused = false;
  bool Fixed = false;
};

class TDBGrid : public TWinControl {
 public:
  explicit TDBGrid(TComponent* owner);
  ~TDBGrid() override;

  bool AcceptsFocus() const override { return true; }

  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* source);
  // The data source's dataset, or null.
  TDataSet* DataSet() const;

  TDBGridOptions Options() const { return options_; }
  void SetOptions(TDBGridOptions options) { options_ = options; }
  bool HasOption(TDBGridOption o) const { return (options_ & o) != 0; }
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }

  // The columns. When none are defined, opening the dataset fills in one column per
  // visible field (dropped again when it closes).
  TDBGridColumns& Columns() { return columns_; }
  const TDBGridColumns& Columns() const { return columns_; }

  int SelectedIndex() const { return selected_; }
  // Changes the current column as described above (may throw).
  void SetSelectedIndex(int index);
  // The field of the current column, or null.
  TField* SelectedField() const;
  // Makes the column showing `field` current (nothing when none shows it).
  void SetSelectedField(TField* field);

  // Whether the cell editor is open.
  bool EditorMode() const { return editor_open_; }
  // Opens the editor on the current cell keeping its text (when editing is allowed),
  // or writes and closes it.
  void SetEditorMode(bool open);
  // The editor's text as shown (a masked editor shows blanks), empty when closed.
  std::string EditorText() const;
  // The text the cell of column `index` in the current row holds now: the editor's
  // text when it is open there (the value without blanks for a masked editor), else
  // the field's display text.
  std::string CellText(int index) const;

  Event<TObject&> OnColEnter;
  Event<TObject&> OnColExit;
  Event<TObject&> OnEditButtonClick;
  // Before Ctrl+Delete asks or deletes: clear `allowed` to drop the key.
  Event<TObject&, bool& /*allowed*/> OnDeleteQuery;
  Event<TObject&, const TRect&, int /*data_col*/, TColumn&, TGridDrawState> OnDrawColumnCell;

  // Number of rows shown now (see "Rows shown"): at most the dataset's display rows;
  // 0 without an open dataset or without rows.
  int VisibleRowCount() const;
  // The display row (from 1) shown at the top; 0 when no row is shown.
  int TopRow() const;

  TCanvas& Canvas() { return canvas_; }
  // The rectangle of column `index`'s cell in the current row.
  TRect CellRect(int index) const;
  // The rectangle of column `index`'s cell in display row `row` (from 1); an empty
  // rectangle (all zero) when that row is not shown.
  TRect CellRect(int index, int row) const;
  // Draws every shown row: each visible column's cell default-drawn (the cell editor's
  // text where it is open), then OnDrawColumnCell. Moves no cursor and fires no
  // dataset or data link event. An exception from a handler stops the painting and
  // propagates; the fields read the current row again.
  void Paint();

  // The selected rows' positions (from 1, ascending); empty without dgMultiSelect.
  const std::vector<int>& SelectedRows() const { return selection_.rows; }
  // The value (AsString) of `field_name` in each selected row, in the rows' order; reads
  // the rows without moving the cursor. EDatabaseError when the field is unknown.
  std::vector<std::string> SelectedValues(const std::string& field_name) const;
  // Empties the selection (and forgets the last row clicked).
  void ClearSelection();

  // The user clicks row `recno` (from 1) in the current column, with `shift` held
  // (see "Selecting rows"); the grid takes the focus first.
  void UserClickRow(int recno, TShiftState shift = {});
  // The user clicks the cell of `field_name` in the current row.
  void UserClickColumn(const std::string& field_name);
  // The user clicks the ellipsis button of the current cell.
  void UserEditButton();

 protected:
  bool WantsTab() const override { return HasOption(dgTabs); }
  bool KeyDownDefault(uint16_t vk, TShiftState shift) override;
  void KeyPressDefault(char32_t ch) override;
  void DoExit() override;

 private:
  friend class TColumn;
  friend class TDBGridColumns;
  class Link;

  void ColumnChanged(TColumn& column, const char* property);
  void ColumnsChanged();
  void LinkActiveChanged();
  void LinkDataChanged();
  void LinkEditingChanged();
  void LinkRecordChanged(TField* field);
  void LinkFocusControl(TField& field);
  // Empties the selection when the dataset's rows may have moved since it was made.
  void CheckSelectionRows();
  // The selection after `kind` on `row`, `current` the current row before it
  // (dgMultiSelect only).
  void SelectRows(int row, RowClick kind, int current);
  // Moves rows as Up/Down do and selects as they do (see "Selecting rows").
  void MoveSelecting(int distance, TShiftState shift);
  // Up: cancels a row being inserted and not yet changed, else moves up a row.
  void UpKey(TShiftState shift);
  // Down: stays on a row being inserted and not yet changed; on the last row appends
  // one when the grid and its dataset may edit; else moves down a row.
  void DownKey(TShiftState shift);
  // Whether display row `display_row` (from 1) shows a selected row.
  bool IsSelectedDisplay(int display_row) const;

  bool CanEditCell() const;
  bool EnsureEditing();
  bool FirstInputAccepts(char32_t ch) const;
  void OpenEditor(bool keep_text);
  void CloseEditor();
  void WriteEditor();
  void LoadEditorFromField();
  void MoveColumn(int index);
  void MoveRows(int distance);
  void TabMove(bool forward);
  // Makes the first visible column the current one (no change when there is none).
  void MoveToFirstColumn();
  // Ctrl+Delete: deletes the current row when the grid and its dataset may edit, the
  // dataset has rows, OnDeleteQuery allows it and, with dgConfirmDelete, the user
  // confirms.
  void DeleteRowByKey();
  // Delete in the open editor: the character after the caret (or the selection).
  void DeleteInEditor();
  // Left or Right: moves the caret of an open editor without a mask, else makes the
  // next visible column that way the current one.
  void ArrowAcross(bool right);
  // Display position (from 0) of the top row that keeps the current row in view,
  // starting from the last one (top_); -1 when no row is shown.
  int FollowedTop() const;
  // The current row's display position (from 0), -1 when none.
  int CurrentRow() const;
  // Column `index`'s cell on shown line `line` (from 0).
  TRect LineRect(int index, int line) const;

  std::unique_ptr<Link> link_;
  TDBGridColumns columns_;
  bool default_columns_ = false;
  TDBGridOptions options_;
  bool read_only_ = false;
  int selected_ = 0;
  int top_ = 0;  // display position of the top row as last followed
  bool editor_open_ = false;
  bool editor_modified_ = false;
  bool appending_by_down_ = false;  // Down on the last row is appending
  EditBuffer editor_;
  std::optional<MaskedEditBuffer> mask_editor_;
  TCanvas canvas_;
  RowSelection selection_;
  uint64_t selection_rows_ = 0;  // the dataset's RowsVersion when the selection was made
};

}  // namespace platform
