/*
 * Shows a dataset's rows in columns and edits the selected cell in place. Dataset notices arrive
 * through Link and may rebuild columns, drop the row selection, close the editor or move the top
 * row; keys and clicks go the other way and move the dataset or the column. Text typed in the
 * editor stays pending, marked by editor_modified_, until WriteEditor puts it in the field, which
 * has to happen before selected_ changes or the row is posted. CloseEditor discards what was not
 * written. Record numbers count from 1, while top_ and CurrentRow count from 0.
 */
#include "platform/ui/dbgrid.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/user_text.h"
#include "platform/data/datasource.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/ui_texts.h"

namespace platform {
namespace {

// In pixels, without the one-pixel line between rows, so successive rows start 19 apart.
constexpr int kRowHeight = 18;
constexpr int kIndicatorWidth = 11;

}  // namespace

// Passes dataset notices on to the grid. A scroll is treated as a data change, since both can end
// the editor and move the top row; UpdateData puts pending editor text into the field.
class TDBGrid::Link : public TDataLink {
 public:
  explicit Link(TDBGrid& grid) : grid_(grid) {}

 protected:
  void ActiveChanged() override { grid_.LinkActiveChanged(); }
  void DataSetChanged() override { grid_.LinkDataChanged(); }
  void DataSetScrolled(int) override { grid_.LinkDataChanged(); }
  void RecordChanged(TField* field) override { grid_.LinkRecordChanged(field); }
  void EditingChanged() override { grid_.LinkEditingChanged(); }
  void UpdateData() override { grid_.WriteEditor(); }
  void FocusControl(TField& field) override { grid_.LinkFocusControl(field); }

 private:
  TDBGrid& grid_;
};

TDBGrid::TDBGrid(TComponent* owner)
    : TWinControl(owner),
      link_(std::make_unique<Link>(*this)),
      columns_(*this),
      options_(dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
               dgTabs | dgConfirmDelete | dgCancelOnExit) {}

// Ends the link while the columns and the editor still exist, since a late notice would use them.
TDBGrid::~TDBGrid() { link_.reset(); }

TDataSource* TDBGrid::DataSource() const { return link_->DataSource(); }

void TDBGrid::SetDataSource(TDataSource* source) {
  link_->SetDataSource(source);
  ClearSelection();
  // Called directly so that columns, selected column and top row fit the new source by the time
  // the setter returns.
  LinkActiveChanged();
}

TDataSet* TDBGrid::DataSet() const { return link_->DataSet(); }

// ------------------------------------------------------------------------- columns

void TDBGrid::ColumnChanged(TColumn& column, const char* property) {
  static_cast<void>(column);
  Changed(property);
}

void TDBGrid::ColumnsChanged() {
  // With three columns and the last one selected, removing one moves the selection from 2 to 1.
  // With no columns left it rests at 0, which SelectedField answers with null.
  if (selected_ >= columns_.Count()) selected_ = columns_.Count() > 0 ? columns_.Count() - 1 : 0;
  Changed("Columns");
}

TField* TDBGrid::SelectedField() const {
  if (selected_ < 0 || selected_ >= columns_.Count()) return nullptr;
  return columns_.Items(selected_).Field();
}

void TDBGrid::SetSelectedIndex(int index) { MoveColumn(index); }

void TDBGrid::SetSelectedField(TField* field) {
  if (!field) return;
  int index = columns_.IndexOfField(field->FieldName());
  if (index >= 0) MoveColumn(index);
}

// The order matters: WriteEditor finds its field through selected_, so it has to run before the
// index changes. If the write or an OnColExit handler throws, the grid stays in the old column
// with its editor still open. Moving to the current column returns at once and fires no events.
void TDBGrid::MoveColumn(int index) {
  if (index == selected_) return;
  if (index < 0 || index >= columns_.Count()) {
    throw Exception("Column index out of range (" + std::to_string(index) + ")");
  }
  WriteEditor();
  OnColExit(*this);
  selected_ = index;
  CloseEditor();
  OnColEnter(*this);
  Changed("SelectedIndex");
}

// ----------------------------------------------------------------------- data link

void TDBGrid::LinkActiveChanged() {
  CloseEditor();
  ClearSelection();
  TDataSet* ds = DataSet();
  bool active = ds && ds->Active();
  // Generated columns go when the dataset closes; columns that were set up beforehand stay.
  if (default_columns_ && !active) {
    default_columns_ = false;
    columns_.Clear();
  }
  // Columns are generated when there are none and rebuilt on each activation while
  // default_columns_ is set, so they follow the fields of the dataset just opened. Fields that are
  // not visible get no column.
  if (active && (columns_.Count() == 0 || default_columns_)) {
    columns_.Clear();
    for (int i = 0; i < ds->FieldCount(); ++i) {
      TField* f = ds->Field(i);
      if (f->Visible()) columns_.Add().SetFieldName(f->FieldName());
    }
    default_columns_ = true;
  }
  if (selected_ >= columns_.Count()) selected_ = 0;
  // FollowedTop gives -1 without rows, which is stored as 0.
  top_ = std::max(FollowedTop(), 0);
  Changed("Data");
}

void TDBGrid::LinkDataChanged() {
  // Pending text has to survive notices that come during an edit; once no edit is under way, the
  // editor closes and its text is dropped.
  if (!link_->Editing()) CloseEditor();
  CheckSelectionRows();
  top_ = std::max(FollowedTop(), 0);
  Changed("Data");
}

void TDBGrid::LinkEditingChanged() {
  // A new line is filled from its first column, whether the Insert key or a command
  // opened it, whichever cell the last edit left.
  TDataSet* ds = DataSet();
  if (ds && ds->State() == dsInsert && !appending_by_down_) MoveToFirstColumn();
  LinkDataChanged();
}

void TDBGrid::LinkRecordChanged(TField* field) {
  // Reloading overwrites what was typed, so it is limited to a change of the edited cell's own
  // field, or to a null field, which names none in particular.
  if (editor_open_ && (!field || field == SelectedField())) LoadEditorFromField();
  Changed("Data");
}

// Asks for the focus and then checks that it arrived, because exit and enter handlers run in
// between and may send it elsewhere. Without the focus, neither the column nor the editor is
// touched.
void TDBGrid::LinkFocusControl(TField& field) {
  int index = columns_.IndexOfField(field.FieldName());
  if (index < 0) return;
  if (!Focused()) {
    if (!CanFocus()) return;
    ParentForm()->FocusControl(this);
    if (!Focused()) return;
  }
  MoveColumn(index);
  if (CanEditCell()) OpenEditor(true);
}

// ----------------------------------------------------------------------- selection

void TDBGrid::ClearSelection() {
  if (selection_.rows.empty() && selection_.anchor == 0) return;
  selection_ = {};
  Changed("Selection");
}

// The selection holds record numbers, which may mean other records once the set of rows changes.
// It is therefore valid only for the RowsVersion that SelectRows noted.
void TDBGrid::CheckSelectionRows() {
  TDataSet* ds = DataSet();
  if (!ds || ds->RowsVersion() != selection_rows_) ClearSelection();
}

void TDBGrid::SelectRows(int row, RowClick kind, int current) {
  TDataSet* ds = DataSet();
  if (!HasOption(dgMultiSelect) || !ds || !ds->Active() || row < 1) return;
  // Stale rows go first, so that a range cannot extend from an anchor set in an earlier set of
  // rows.
  CheckSelectionRows();
  RowSelection next = ClickRows(selection_, row, kind, current);
  selection_rows_ = ds->RowsVersion();
  if (next == selection_) return;
  selection_ = std::move(next);
  Changed("Selection");
}

namespace {

// The display row (from 1) showing visible row `recno`: a row being inserted at or
// above it pushes it down by one.
int DisplayOf(const TDataSet& ds, int recno) {
  // With a new row at record 3, record 2 still shows on row 2 and record 3 shows on row 4.
  return ds.State() == dsInsert && recno >= ds.RecNo() ? recno + 1 : recno;
}

}  // namespace

std::vector<std::string> TDBGrid::SelectedValues(const std::string& field_name) const {
  std::vector<std::string> values;
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || selection_.rows.empty()) return values;
  TField* field = ds->FieldByName(field_name);
  values.reserve(selection_.rows.size());
  for (int recno : selection_.rows) {
    // The rows are in ascending order, as the binary search in IsSelectedDisplay also requires, so
    // the first one past the end finishes the list.
    if (recno > ds->RecordCount()) break;
    TDataSet::DisplayRow shown(*ds, DisplayOf(*ds, recno));
    values.push_back(field->AsString());
  }
  return values;
}

// -------------------------------------------------------------------------- editor

bool TDBGrid::CanEditCell() const {
  // The grid, the dataset, the column and its field each have to permit editing; a column without
  // a field cannot be edited.
  if (!HasOption(dgEditing) || read_only_) return false;
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->ReadOnly()) return false;
  if (selected_ < 0 || selected_ >= columns_.Count()) return false;
  const TColumn& col = columns_.Items(selected_);
  TField* f = col.Field();
  return f && !col.ReadOnly() && !f->ReadOnly();
}

// Tests a character against the first position of the mask that takes input, skipping fixed
// characters before it, so that a refused key does not put the dataset into editing. Without a
// mask everything passes; a mask with no input position accepts nothing.
bool TDBGrid::FirstInputAccepts(char32_t ch) const {
  TField* f = SelectedField();
  if (!f || f->EditMask().empty()) return true;
  EditMask mask(f->EditMask());
  const auto& pos = mask.Positions();
  for (size_t i = 0; i < pos.size(); ++i) {
    if (pos[i].input) return mask.Accepts(i, ch);
  }
  return false;
}

bool TDBGrid::EnsureEditing() {
  if (link_->Editing()) return true;
  return link_->Edit();
}

// With keep_text the editor starts from the field's value, otherwise empty, so that a typed
// character replaces the old content. The mask has to be chosen before loading, because
// LoadEditorFromField fills whichever editor is in use. Opening does not count as a change, so
// closing again writes nothing.
void TDBGrid::OpenEditor(bool keep_text) {
  TField* f = SelectedField();
  if (f && !f->EditMask().empty()) {
    mask_editor_.emplace(EditMask(f->EditMask()));
  } else {
    mask_editor_.reset();
  }
  editor_.SetMaxLength(f && f->DataType() == FieldType::String ? static_cast<size_t>(f->Size())
                                                               : 0);
  editor_open_ = true;
  if (keep_text) {
    LoadEditorFromField();
  } else {
    editor_.SetText("");
    if (mask_editor_) mask_editor_->SetValue("");
  }
  editor_modified_ = false;
  Changed("EditorMode");
}

void TDBGrid::LoadEditorFromField() {
  TField* f = SelectedField();
  // The masked editor is filled from the plain string value, the other from the field's edit text.
  if (mask_editor_) {
    mask_editor_->SetValue(f ? f->AsString() : std::string());
  } else {
    editor_.SetText(f ? f->Text() : std::string());
  }
  editor_modified_ = false;
}

// Discards pending text without writing it; a caller that wants it kept calls WriteEditor first.
// The flag is cleared before the notice, so CellText already answers with the field's text.
void TDBGrid::CloseEditor() {
  if (!editor_open_) return;
  editor_open_ = false;
  editor_modified_ = false;
  mask_editor_.reset();
  editor_.SetText("");
  Changed("EditorMode");
}

void TDBGrid::SetEditorMode(bool open) {
  if (open) {
    if (!editor_open_ && CanEditCell()) OpenEditor(true);
  } else {
    // If the write throws, the editor stays open with the text the user typed.
    WriteEditor();
    CloseEditor();
  }
}

// Does nothing unless the editor is open, holds a change and the dataset is being edited, so
// callers may call it at any time. An incomplete mask raises before the flag is cleared, which
// leaves the text pending.
void TDBGrid::WriteEditor() {
  if (!editor_open_ || !editor_modified_ || !link_->Editing()) return;
  TField* f = SelectedField();
  if (!f) return;
  std::string value;
  if (mask_editor_) {
    if (!mask_editor_->Complete()) {
      throw EConvertError(
          FillText(ui_texts::kMaskIncomplete, {mask_editor_->Text(), f->DisplayLabel()}));
    }
    value = mask_editor_->Value();
  } else {
    value = editor_.Text();
  }
  // The write below notifies the links; the editor already holds the value.
  editor_modified_ = false;
  try {
    f->SetAsString(value);
  } catch (...) {
    // The field refused the value, so the text counts as pending again; otherwise the next write
    // would skip it and the input would be lost.
    editor_modified_ = true;
    throw;
  }
}

std::string TDBGrid::EditorText() const {
  if (!editor_open_) return {};
  return mask_editor_ ? mask_editor_->Text() : editor_.Text();
}

std::string TDBGrid::CellText(int index) const {
  if (index < 0 || index >= columns_.Count()) return {};
  // The open cell shows what is being typed, not yet what the field holds. With a mask this is the
  // value, while EditorText gives the mask's text.
  if (editor_open_ && index == selected_) {
    return mask_editor_ ? mask_editor_->Value() : editor_.Text();
  }
  TField* f = columns_.Items(index).Field();
  return f ? f->DisplayText() : std::string();
}

// ------------------------------------------------------------------------ keyboard

void TDBGrid::MoveRows(int distance) {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  ds->MoveBy(distance);
}

// Needs a dataset, which UpKey and DownKey have checked. The row is compared before and after,
// because the move may go nowhere at either end, and handlers may close the dataset; the selection
// then stays as it was.
void TDBGrid::MoveSelecting(int distance, TShiftState shift) {
  TDataSet* ds = DataSet();
  const int before = ds->RecNo();
  MoveRows(distance);
  if (!ds->Active() || ds->RecNo() == before) return;
  SelectRows(ds->RecNo(), shift.Has(TShiftState::Shift) ? RowClick::Range : RowClick::Plain,
             before);
}

// Goes to the next visible column, then to the neighbouring row, and out of the grid when there is
// no further row. Forward from the last column of row 3 of 5 leads to the first visible column of
// row 4; from row 5 the focus goes to the next control.
void TDBGrid::TabMove(bool forward) {
  int step = forward ? 1 : -1;
  for (int i = selected_ + step; i >= 0 && i < columns_.Count(); i += step) {
    if (columns_.Items(i).Visible()) {
      MoveColumn(i);
      return;
    }
  }
  TDataSet* ds = DataSet();
  bool at_end = !ds || !ds->Active() || ds->IsEmpty() ||
                (forward ? ds->RecNo() >= ds->RecordCount() : ds->RecNo() <= 1);
  if (at_end) {
    if (TCustomForm* form = ParentForm()) form->SelectNext(this, forward);
    return;
  }
  MoveRows(step);
  int target = -1;
  for (int i = 0; i < columns_.Count(); ++i) {
    // Searches from the far side when going back: with four columns, k runs 3, 2, 1, 0.
    int k = forward ? i : columns_.Count() - 1 - i;
    if (columns_.Items(k).Visible()) {
      target = k;
      break;
    }
  }
  if (target >= 0) MoveColumn(target);
}

void TDBGrid::MoveToFirstColumn() {
  for (int i = 0; i < columns_.Count(); ++i) {
    if (columns_.Items(i).Visible()) {
      MoveColumn(i);
      return;
    }
  }
}

void TDBGrid::DeleteRowByKey() {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || !HasOption(dgEditing) || read_only_ || ds->ReadOnly()) return;
  if (ds->IsEmpty()) return;
  // Starts as true, so the deletion goes on when no handler objects. A handler's refusal comes
  // before the user is asked.
  bool allowed = true;
  OnDeleteQuery(*this, allowed);
  if (!allowed) return;
  if (HasOption(dgConfirmDelete) && Application &&
      !Application->Dialogs().Confirm(std::string(ui_texts::kDeleteQuestion))) {
    return;
  }
  // The row is about to go, so its pending text is dropped, not written.
  CloseEditor();
  ds->Delete();
}

void TDBGrid::DeleteInEditor() {
  // The dataset has to be in an editing state before the text changes, since WriteEditor passes
  // text on only then.
  if (!editor_open_ || !EnsureEditing()) return;
  bool changed = mask_editor_ ? mask_editor_->DeleteForward() : editor_.DeleteForward();
  if (changed) {
    editor_modified_ = true;
    Changed("EditorText");
  }
}

void TDBGrid::ArrowAcross(bool right) {
  // In the plain editor the arrows move the caret; with a mask, or with the editor closed, they
  // move between visible columns.
  if (editor_open_ && !mask_editor_) {
    if (right) {
      editor_.MoveRight();
    } else {
      editor_.MoveLeft();
    }
    return;
  }
  int step = right ? 1 : -1;
  for (int i = selected_ + step; i >= 0 && i < columns_.Count(); i += step) {
    if (columns_.Items(i).Visible()) {
      MoveColumn(i);
      return;
    }
  }
}

void TDBGrid::UpKey(TShiftState shift) {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  // A new row in which nothing was entered is taken back by Up, and the key does no more than
  // that.
  if (ds->State() == dsInsert && !ds->Modified() && !editor_modified_) {
    CloseEditor();
    ds->Cancel();
    return;
  }
  MoveSelecting(-1, shift);
}

void TDBGrid::DownKey(TShiftState shift) {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  // An untouched new row absorbs Down, so repeated presses do not pile up empty rows.
  if (ds->State() == dsInsert && !ds->Modified() && !editor_modified_) return;
  const bool last = ds->IsEmpty() || ds->RecNo() >= ds->RecordCount();
  if (!last) {
    MoveSelecting(1, shift);
    return;
  }
  if (HasOption(dgEditing) && !read_only_ && !ds->ReadOnly()) {
    // Down continues in the column it was pressed in.
    appending_by_down_ = true;
    // The flag is read in LinkEditingChanged while Append runs. It has to be cleared on both ways
    // out, or a later insert would not start in the first column.
    try {
      ds->Append();
    } catch (...) {
      appending_by_down_ = false;
      throw;
    }
    appending_by_down_ = false;
  }
}

// Returning true stops DispatchKey from producing a character, so the keys handled here count as
// used even when they change nothing, such as an arrow at the last column. Enter and Escape are
// not among them and arrive in KeyPressDefault as characters.
bool TDBGrid::KeyDownDefault(uint16_t vk, TShiftState shift) {
  TDataSet* ds = DataSet();
  bool ctrl = shift.Has(TShiftState::Ctrl);
  switch (vk) {
    case VK_TAB:
      // Ctrl+Tab leaves the grid (the default's handling).
      if (!HasOption(dgTabs) || ctrl) return TWinControl::KeyDownDefault(vk, shift);
      TabMove(!shift.Has(TShiftState::Shift));
      return true;
    case VK_UP:
      UpKey(shift);
      return true;
    case VK_DOWN:
      DownKey(shift);
      return true;
    case VK_INSERT:
      if (ds && ds->Active() && HasOption(dgEditing) && !read_only_ && !ds->ReadOnly() &&
          shift.Empty()) {
        ds->Insert();
      }
      return true;
    case VK_DELETE:
      if (ctrl) {
        DeleteRowByKey();
      } else {
        DeleteInEditor();
      }
      return true;
    case VK_F2:
      if (!editor_open_ && CanEditCell()) OpenEditor(true);
      return true;
    case VK_LEFT:
    case VK_RIGHT:
      ArrowAcross(vk == VK_RIGHT);
      return true;
    default:
      return TWinControl::KeyDownDefault(vk, shift);
  }
}

void TDBGrid::KeyPressDefault(char32_t ch) {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return;
  if (ch == U'\r') {
    // Enter depends on the state: during an edit it writes, posts and closes; an editor opened
    // without a change just closes; a closed one opens. If the write throws, nothing is posted and
    // the editor stays.
    if (link_->Editing()) {
      WriteEditor();
      ds->Post();
      CloseEditor();
    } else if (editor_open_) {
      CloseEditor();
    } else if (CanEditCell()) {
      OpenEditor(true);
    }
    return;
  }
  if (ch == 27) {
    // Closing first throws the pending text away, and Cancel then drops the edit of the whole row.
    CloseEditor();
    if (link_->Editing()) ds->Cancel();
    return;
  }
  if (ch == U'\t') return;
  if (ch != U'\b' && (ch < 0x20 || ch == 0x7F)) return;
  if (!CanEditCell()) return;
  if (!editor_open_ && ch != U'\b' && !FirstInputAccepts(ch)) return;  // no edit for nothing
  if (!EnsureEditing()) return;
  // Backspace works on the existing text, while another character starts from an empty editor:
  // typing 5 in a cell showing 100 leaves 5.
  if (!editor_open_) OpenEditor(ch == U'\b');
  bool changed;
  if (ch == U'\b') {
    changed = mask_editor_ ? mask_editor_->Backspace() : editor_.Backspace();
  } else {
    changed = mask_editor_ ? mask_editor_->Type(ch) : editor_.Insert(ch);
  }
  // A character the editor refuses leaves the text unmarked, so it causes no write.
  if (changed) {
    editor_modified_ = true;
    Changed("EditorText");
  }
}

void TDBGrid::DoExit() {
  // Comes first so that text typed into a new row reaches the field before Modified decides
  // whether the row is dropped. If it throws, OnExit does not fire and the editor keeps its text.
  WriteEditor();
  TDataSet* ds = DataSet();
  if (HasOption(dgCancelOnExit) && ds && ds->State() == dsInsert && !ds->Modified()) {
    ds->Cancel();
  }
  CloseEditor();
  TWinControl::DoExit();
}

// ---------------------------------------------------------------------- user, paint

void TDBGrid::UserClickRow(int recno, TShiftState shift) {
  RunUserAction([&] {
    if (!CanFocus()) return;
    if (!Focused()) ParentForm()->FocusControl(this);
    if (!Focused()) return;
    // Fetched after the focus has moved, since the handlers run by that move may change or close
    // the dataset.
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return;
    if (recno < 1 || recno > ds->RecordCount()) {
      throw Exception("Row " + std::to_string(recno) + " is not shown: " + Name() + " has " +
                      std::to_string(ds->RecordCount()) + " rows");
    }
    const bool ctrl = shift.Has(TShiftState::Ctrl), extend = shift.Has(TShiftState::Shift);
    if (HasOption(dgMultiSelect) && (ctrl || extend)) {
      // Picking rows leaves the current row where it is.
      const RowClick kind = ctrl && extend ? RowClick::AddRange
                            : ctrl         ? RowClick::Toggle
                                           : RowClick::Range;
      SelectRows(recno, kind, ds->RecNo());
      return;
    }
    // Clicking the current row while browsing needs no move; in another state SetRecNo runs even
    // for the same row.
    if (recno != ds->RecNo() || ds->State() != dsBrowse) ds->SetRecNo(recno);
    // The move may have closed the dataset, so this is checked again, and the row actually reached
    // is the one selected.
    if (ds->Active()) SelectRows(ds->RecNo(), RowClick::Plain, ds->RecNo());
  });
}

void TDBGrid::UserClickColumn(const std::string& field_name) {
  RunUserAction([&] {
    if (!CanFocus()) return;
    if (!Focused()) ParentForm()->FocusControl(this);
    if (!Focused()) return;
    int index = columns_.IndexOfField(field_name);
    // A hidden column is treated like a missing one, since the user could not click it.
    if (index < 0 || !columns_.Items(index).Visible()) {
      throw Exception(Name() + " has no column for field " + field_name);
    }
    MoveColumn(index);
  });
}

void TDBGrid::UserEditButton() {
  RunUserAction([&] {
    if (!CanFocus()) return;
    if (!Focused()) ParentForm()->FocusControl(this);
    if (!Focused()) return;
    if (selected_ < 0 || selected_ >= columns_.Count()) return;
    if (columns_.Items(selected_).ButtonStyle() != TColumnButtonStyle::cbsEllipsis) return;
    OnEditButtonClick(*this);
  });
}

// Reverses DisplayOf: with a new row at 3, display row 3 is unselected and display row 4 stands
// for record 3.
bool TDBGrid::IsSelectedDisplay(int display_row) const {
  if (selection_.rows.empty()) return false;
  TDataSet* ds = DataSet();
  int recno = display_row;
  if (ds->State() == dsInsert) {
    if (display_row == ds->RecNo()) return false;  // the new row
    if (display_row > ds->RecNo()) --recno;
  }
  return std::binary_search(selection_.rows.begin(), selection_.rows.end(), recno);
}

// The index from 0 of the current display row, or -1 when there is nothing to show; the clamp
// keeps it within the rows on display.
int TDBGrid::CurrentRow() const {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active() || ds->DisplayRowCount() == 0) return -1;
  return std::clamp(ds->RecNo() - 1, 0, ds->DisplayRowCount() - 1);
}

int TDBGrid::VisibleRowCount() const {
  TDataSet* ds = DataSet();
  const int rows = ds && ds->Active() ? ds->DisplayRowCount() : 0;
  // A grid without a height counts all rows as visible.
  if (Height() <= 0) return rows;
  // At height 100 with titles, 81 pixels remain and (81 + 1) / 19 gives 4 rows. At least one row
  // is counted, however low the grid is.
  const int room = Height() - (HasOption(dgTitles) ? kRowHeight + 1 : 0);
  // Rows are separated by one-pixel lines; the last needs none below it.
  const int fit = std::max(1, (room + 1) / (kRowHeight + 1));
  return std::min(fit, rows);
}

// Works out the top row that keeps the current one in view, moving as little as possible: with
// top_ 0, four rows shown and current index 6, the top becomes 3. It does not store the result;
// the callers that want top_ updated do so.
int TDBGrid::FollowedTop() const {
  const int cur = CurrentRow();
  if (cur < 0) return -1;
  const int shown = VisibleRowCount();
  int top = std::min(top_, cur);
  if (cur >= top + shown) top = cur - shown + 1;
  // No empty room at the bottom while rows above are hidden (after deletes, a filter).
  return std::clamp(top, 0, DataSet()->DisplayRowCount() - shown);
}

// Counts from 1, so 0 means that there are no rows.
int TDBGrid::TopRow() const { return FollowedTop() + 1; }

TRect TDBGrid::LineRect(int index, int line) const {
  int x = HasOption(dgIndicator) ? kIndicatorWidth + 1 : 0;
  for (int i = 0; i < index && i < columns_.Count(); ++i) {
    if (columns_.Items(i).Visible()) x += columns_.Items(i).Width() + 1;
  }
  int y = (HasOption(dgTitles) ? kRowHeight + 1 : 0) + line * (kRowHeight + 1);
  int width = index >= 0 && index < columns_.Count() ? columns_.Items(index).Width() : 0;
  return TRect{x, y, x + width, y + kRowHeight};
}

TRect TDBGrid::CellRect(int index) const {
  const int cur = CurrentRow();
  // Without rows, the first line: where a new row appears.
  return LineRect(index, cur < 0 ? 0 : cur - FollowedTop());
}

TRect TDBGrid::CellRect(int index, int row) const {
  const int top = FollowedTop();
  // The row counts from 1: with top 3 and four rows shown, rows 4 to 7 have a rectangle and others
  // get an empty one.
  if (top < 0 || row - 1 < top || row - 1 >= top + VisibleRowCount()) return TRect{};
  return LineRect(index, row - 1 - top);
}

void TDBGrid::Paint() {
  canvas_.SetSink(Application ? Application->Backend().CanvasFor(*this) : nullptr);
  TDataSet* ds = DataSet();
  const int top = FollowedTop();
  if (top < 0) return;
  // Remembered so that the next scroll is measured from what was last painted.
  top_ = top;
  const int cur = CurrentRow();
  const int shown = VisibleRowCount();
  const bool focused = Focused();
  for (int row = top; row < top + shown; ++row) {
    // The fields read this row until the guard goes, also when a handler throws.
    TDataSet::DisplayRow display(*ds, row + 1);
    const bool current = row == cur;
    const bool picked = IsSelectedDisplay(row + 1);
    for (int i = 0; i < columns_.Count(); ++i) {
      TColumn& col = columns_.Items(i);
      if (!col.Visible()) continue;
      TRect rect = CellRect(i, row + 1);
      TGridDrawState state;
      state.Focused = current && focused && i == selected_;
      // The selected cell is highlighted only with the focus or dgAlwaysShowSelection, whereas a
      // picked row is highlighted in all its visible columns.
      state.Selected =
          (current && i == selected_ && (focused || HasOption(dgAlwaysShowSelection))) || picked;
      // Set afresh for each cell, since the highlight colour or a draw handler may have altered
      // the canvas font in the cell before.
      canvas_.Font() = Font();
      canvas_.Brush().Style = TBrushStyle::bsSolid;
      if (state.Selected) {
        canvas_.Brush().Color = clHighlight;
        canvas_.Font().Color = clHighlightText;
      } else {
        canvas_.Brush().Color = col.Color();
      }
      canvas_.FillRect(rect);
      TField* f = col.Field();
      const std::string text = current && editor_open_ && i == selected_ ? EditorText()
                               : f                                       ? f->DisplayText()
                                                                         : std::string();
      canvas_.TextRect(rect, rect.Left + 2, rect.Top + 2, text);
      // Runs after the default drawing, so a handler can paint over it with the cell's font and
      // brush still set.
      OnDrawColumnCell(*this, rect, i, col, state);
    }
  }
}

}  // namespace platform
