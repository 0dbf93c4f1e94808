/*
 * Keeps a table of rows with a cursor, one edit buffer and an optional filter, and reports changes
 * to attached data sources and event handlers. OpenWith checks the rows, builds a fresh Store and
 * binds the fields to its columns; Close puts an empty Store back. Edit and BeginInsert fill the
 * buffer, fields reach it through ActiveValue and BufferValue, and Post moves it into the rows
 * while Cancel drops it. Cursor moves and filter changes on an open dataset first settle a pending
 * row through CheckBrowseMode. Handlers may close the dataset or settle the row themselves, so
 * many methods test the state again after calling them.
 */
#include "platform/data/dataset.h"

#include <algorithm>
#include <optional>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/text_case.h"
#include "platform/data/dataset_store.h"
#include "platform/data/datasource.h"
#include "platform/data/link_events.h"

namespace platform {
namespace {

// Null fits every column. An Integer also fits a Float column, and OpenWith then converts it to a
// double. Booleans, arrays and packets fit no column.
bool KindFits(FieldType t, const Variant& v) {
  switch (v.type()) {
    case Variant::Type::Null:
      return true;
    case Variant::Type::String:
      return t == FieldType::String;
    case Variant::Type::Double:
      return t == FieldType::Float;
    case Variant::Type::Integer:
      return t == FieldType::Integer || t == FieldType::Float;
    case Variant::Type::DateTime:
      return t == FieldType::DateTime;
    default:
      return false;
  }
}

std::unique_ptr<TField> MakeField(const FieldDef& def) {
  std::unique_ptr<TField> f;
  switch (def.type) {
    case FieldType::String: {
      auto s = std::make_unique<TStringField>(nullptr);
      // A string column without a positive size gets a field of size 20.
      s->SetSize(def.size > 0 ? def.size : 20);
      f = std::move(s);
      break;
    }
    case FieldType::Float:
      f = std::make_unique<TFloatField>(nullptr);
      break;
    case FieldType::Integer:
      f = std::make_unique<TIntegerField>(nullptr);
      break;
    case FieldType::DateTime:
      f = std::make_unique<TDateTimeField>(nullptr);
      break;
  }
  f->SetFieldName(def.name);
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------

TDataSet::TDataSet(TComponent* owner) : TComponent(owner), store_(std::make_unique<Store>()) {}

// Handlers for closing do not run here. The list of sources is copied and emptied first, so a
// source that detaches itself while being told cannot disturb the loop. Fields are then cut loose,
// since those the dataset does not own may outlive it, and the owned ones are destroyed last, when
// fields_ no longer points at them.
TDataSet::~TDataSet() {
  const std::vector<TDataSource*> sources = sources_;
  sources_.clear();
  for (TDataSource* s : sources) s->DataSetDestroyed();
  for (TField* f : fields_) {
    f->dataset_ = nullptr;
    f->column_ = -1;
  }
  fields_.clear();
  own_fields_.clear();
}

std::string TDataSet::Who() const { return Name().empty() ? std::string() : Name() + ": "; }

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError(Who() + "Cannot perform this operation on a closed dataset");
}

void TDataSet::CheckCanModify() const {
  if (read_only_) throw EDatabaseError(Who() + "Cannot modify a read-only dataset");
}

void TDataSet::CheckNotDisplaying() const {
  if (display_ >= 0) {
    throw EDatabaseError(Who() + "Cannot perform this operation while a row is being displayed");
  }
}

// --- state and notifications ---

void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  state_ = state;
  // Iterates over a copy because a source's reaction may attach or detach sources. Looking each
  // one up again in the live list skips a source that was detached by an earlier one.
  const std::vector<TDataSource*> sources = sources_;
  for (TDataSource* s : sources) {
    if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) s->StateMaybeChanged();
  }
}

void TDataSet::NotifySources(int what, TField* field, int distance) {
  // While controls are disabled, display notices are dropped, but requests to write back pending
  // control text and to focus a control still pass. Without the first, Post would miss what the
  // user has typed.
  if (disable_count_ > 0 && what != kLinkUpdateData && what != kLinkFocusControl) return;
  const std::vector<TDataSource*> sources = sources_;
  for (TDataSource* s : sources) {
    if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) {
      s->Notify(what, field, distance);
    }
  }
}

void TDataSet::AttachSource(TDataSource* source) { sources_.push_back(source); }

void TDataSet::DetachSource(TDataSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void TDataSet::DisableControls() { ++disable_count_; }

// Calls nest: two DisableControls need two EnableControls. The last one sends a single full change
// notice in place of those held back, and a surplus call does nothing.
void TDataSet::EnableControls() {
  if (disable_count_ == 0) return;
  if (--disable_count_ == 0) NotifySources(kLinkDataSetChanged);
}

// --- display rows ---

int TDataSet::DisplayRowCount() const {
  // A row being inserted has no record yet but takes a display row, so five visible rows show as
  // six during an insert.
  if (!Active()) return 0;
  return store_->Count() + (state_ == dsInsert ? 1 : 0);
}

// Redirects field reads to another row for the lifetime of this object, without moving the cursor.
// Rows count from 1 here and from 0 in display_. The checks come before display_ is changed, so a
// throwing constructor leaves nothing to undo, and keeping the previous value lets these objects
// nest.
TDataSet::DisplayRow::DisplayRow(TDataSet& dataset, int row)
    : dataset_(dataset), previous_(dataset.display_) {
  dataset.CheckActive();
  if (row < 1 || row > dataset.DisplayRowCount()) {
    throw EDatabaseError(dataset.Who() + "Display row out of range: " + std::to_string(row));
  }
  dataset.display_ = row - 1;
}

TDataSet::DisplayRow::~DisplayRow() { dataset_.display_ = previous_; }

// --- fields ---

TField* TDataSet::Field(int index) const {
  if (index < 0 || index >= FieldCount()) {
    throw EDatabaseError(Who() + "Field index out of range: " + std::to_string(index));
  }
  return fields_[static_cast<size_t>(index)];
}

TField* TDataSet::FindField(std::string_view name) const {
  for (TField* f : fields_) {
    if (SameTextIgnoringCase(f->FieldName(), name)) return f;
  }
  return nullptr;
}

TField* TDataSet::FieldByName(std::string_view name) const {
  TField* f = FindField(name);
  if (!f) throw EDatabaseError(Who() + "Field '" + std::string(name) + "' not found");
  return f;
}

void TDataSet::AddField(TField* field) { field->SetDataSet(this); }

void TDataSet::RemoveField(TField* field) {
  fields_.erase(std::remove(fields_.begin(), fields_.end(), field), fields_.end());
  // Controls may hold the field: have them look their fields up again. Only the links
  // hear of it: this happens mostly while an owner is being destroyed, when user
  // handlers could reach half-destroyed components.
  if (Active()) NotifySources(kLinkFieldsChanged);
}

// Setting modified_ is what makes CheckBrowseMode post the pending row instead of cancelling it.
void TDataSet::FieldWritten(TField& field) {
  modified_ = true;
  NotifySources(kLinkRecordChanged, &field);
  field.OnChange(field);
}

// Picks the row that field reads see: the displayed row if there is one, else the edit buffer,
// else the cursor row. The column must be a bound index, as it is not range-checked. The static
// null gives the returned reference something to refer to when there is no row.
const Variant& TDataSet::ActiveValue(int column) const {
  static const Variant kNull;
  const Store& s = *store_;
  if (display_ >= 0 && state_ != dsInactive) {
    const auto c = static_cast<size_t>(column);
    if (state_ == dsInsert) {
      if (display_ == s.insert_pos) return s.buffer[c];
      // Rows after the insert position are shown one place further down. With insert_pos 2,
      // display index 1 reads row 1, index 2 reads the buffer and index 3 reads row 2.
      return s.At(display_ < s.insert_pos ? display_ : display_ - 1)[c];
    }
    if (state_ == dsEdit && display_ == s.cur) return s.buffer[c];
    return s.At(display_)[c];
  }
  if (state_ == dsEdit || state_ == dsInsert) return s.buffer[static_cast<size_t>(column)];
  if (state_ == dsInactive || s.cur < 0) return kNull;
  return s.At(s.cur)[static_cast<size_t>(column)];
}

Variant& TDataSet::BufferValue(int column) {
  // A field written while another row is displayed would land in the wrong row.
  CheckNotDisplaying();
  return store_->buffer[static_cast<size_t>(column)];
}

// With no fields present, creates one per column and owns it. Otherwise matches the existing
// fields to columns by name, in two passes, so a missing column or wrong type throws before any
// field or column has been altered.
void TDataSet::BindFields() {
  Store& s = *store_;
  if (fields_.empty()) {
    for (const FieldDef& def : s.defs) {
      auto f = MakeField(def);
      f->dataset_ = this;
      f->column_ = static_cast<int>(fields_.size());
      fields_.push_back(f.get());
      own_fields_.push_back(std::move(f));
    }
    return;
  }
  // Check every persistent field before binding any.
  std::vector<int> columns;
  for (TField* f : fields_) {
    if (f->Calculated()) {
      // Calculated fields have no column; the -1 keeps this list parallel to fields_ and makes the
      // binding pass skip them.
      columns.push_back(-1);
      continue;
    }
    int col = -1;
    for (size_t i = 0; i < s.defs.size(); ++i) {
      if (SameTextIgnoringCase(s.defs[i].name, f->FieldName())) col = static_cast<int>(i);
    }
    if (col < 0) throw EDatabaseError(Who() + "Field '" + f->FieldName() + "' not found");
    const FieldType have = s.defs[static_cast<size_t>(col)].type;
    const bool fits =
        have == f->DataType() || (f->DataType() == FieldType::Float && have == FieldType::Integer);
    if (!fits) {
      throw EDatabaseError(Who() + "Type mismatch for field '" + f->FieldName() +
                           "', expecting: " + std::string(FieldTypeName(f->DataType())) +
                           " actual: " + std::string(FieldTypeName(have)));
    }
    columns.push_back(col);
  }
  for (size_t k = 0; k < fields_.size(); ++k) {
    const int col = columns[k];
    if (col < 0) continue;
    FieldDef& def = s.defs[static_cast<size_t>(col)];
    if (fields_[k]->DataType() == FieldType::Float && def.type == FieldType::Integer) {
      // A float field over whole numbers: the column becomes a float column, so that
      // what the field writes fits the column.
      def.type = FieldType::Float;
      for (size_t r = 0; r < s.rows.size(); ++r) {
        Variant& v = s.rows.BaseValues(r)[static_cast<size_t>(col)];
        if (!v.IsNull()) v = Variant(v.AsDouble());
      }
    }
    fields_[k]->column_ = col;
  }
}

// Fields created by BindFields go away with the data, while persistent ones stay for the next
// opening. The raw pointers are cleared before their owners so that fields_ never holds dangling
// ones.
void TDataSet::UnbindFields() {
  for (TField* f : fields_) f->column_ = -1;
  if (!own_fields_.empty()) {
    fields_.clear();
    own_fields_.clear();
  }
}

// --- open and close ---

void TDataSet::Open() {
  // This class has no rows of its own to fetch, so a closed dataset can be opened only through
  // OpenWith.
  if (Active()) return;
  throw EDatabaseError(Who() + "Missing data packet");
}

void TDataSet::SetActive(bool active) {
  if (active) {
    Open();
  } else {
    Close();
  }
}

// Replaces the whole content. Row widths and value kinds are checked before anything is closed, so
// a malformed packet leaves an open dataset as it was. Row numbers in the messages count from 1.
void TDataSet::OpenWith(std::vector<FieldDef> defs, std::vector<Row> rows) {
  CheckNotDisplaying();
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() != defs.size()) {
      throw EDatabaseError(Who() + "Data packet row " + std::to_string(r + 1) + " has " +
                           std::to_string(rows[r].size()) + " values for " +
                           std::to_string(defs.size()) + " fields");
    }
    for (size_t c = 0; c < defs.size(); ++c) {
      if (!KindFits(defs[c].type, rows[r][c])) {
        throw EDatabaseError(Who() + "Data packet row " + std::to_string(r + 1) +
                             ": wrong kind of value for field '" + defs[c].name + "'");
      }
      // Keeps Float columns purely double, so 3 arrives as 3.0.
      if (defs[c].type == FieldType::Float && rows[r][c].type() == Variant::Type::Integer) {
        rows[r][c] = Variant(rows[r][c].AsDouble());
      }
    }
  }
  if (Active()) Close();
  BeforeOpen(*this);

  auto store = std::make_unique<Store>();
  store->defs = std::move(defs);
  store->rows.Load(std::move(rows));
  // Parsed and bound against the new columns before the swap, so a filter that fails throws
  // without installing the new store. A filter that accepts everything is dropped, which spares
  // testing each row.
  std::optional<FilterExpr> filter;
  if (filtered_ && !filter_.empty()) {
    filter = FilterExpr::Parse(filter_);
    filter->Bind(store->defs, DefaultFormatSettings());
    if (filter->MatchesAll()) filter.reset();
  }
  // BindFields works on store_, so the new store has to be in place first; if binding throws, the
  // former one is put back.
  std::swap(store_, store);
  try {
    BindFields();
  } catch (...) {
    std::swap(store_, store);
    throw;
  }
  store_->filter = std::move(filter);
  store_->RebuildVisible();
  store_->cur = store_->Count() > 0 ? 0 : -1;
  bof_ = true;
  eof_ = store_->Count() == 0;
  modified_ = false;
  ++rows_version_;
  // Announced only now, when rows, cursor and flags agree, because sources may read fields as soon
  // as they hear of the new state.
  SetState(dsBrowse);
  NotifySources(kLinkDataSetChanged);
  AfterOpen(*this);
  // AfterOpen may have closed the dataset again.
  if (Active() && store_->Count() > 0) AfterScroll(*this);
}

void TDataSet::Close() {
  if (!Active()) return;
  CheckNotDisplaying();
  BeforeClose(*this);
  if (!Active()) return;
  store_ = std::make_unique<Store>();
  modified_ = false;
  bof_ = eof_ = true;
  ++rows_version_;
  // Sources are told while the fields still exist. Reads they make then get null, because
  // ActiveValue tests for the inactive state before touching any row.
  SetState(dsInactive);
  UnbindFields();
  AfterClose(*this);
}

// Copies every stored row, including those the filter hides. A pending edit or insert is not
// included, since it lives in the buffer until Post.
DataPacket TDataSet::Snapshot() const {
  DataPacket p;
  p.fields = store_->defs;
  p.rows.reserve(store_->rows.size());
  for (size_t i = 0; i < store_->rows.size(); ++i) p.rows.push_back(store_->rows.Values(i));
  return p;
}

// --- cursor ---

int TDataSet::RecordCount() const { return Active() ? store_->Count() : 0; }

// A pending insert counts as content here, although RecordCount does not include it.
bool TDataSet::IsEmpty() const { return !Active() || (store_->Count() == 0 && state_ != dsInsert); }

// Looks at all stored rows, whatever the dataset's own filter hides, and leaves the cursor alone.
// Unposted values are not seen.
bool TDataSet::AnyRowMatches(std::string_view filter) const {
  CheckActive();
  FilterExpr f = FilterExpr::Parse(filter);
  f.Bind(store_->defs, DefaultFormatSettings());
  const RecordStore& rows = store_->rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (f.MatchesAll() || f.Match(rows.Values(i))) return true;
  }
  return false;
}

int TDataSet::RecNo() const {
  if (!Active()) return 0;
  // The number the new row would have: inserting at the third row gives 3, appending to five rows
  // gives 6.
  if (state_ == dsInsert) return store_->insert_pos + 1;
  return store_->cur + 1;
}

// Common path of all cursor moves: settle the pending row, run BeforeScroll, apply `move`, then
// notify. The old position is taken after the handlers, since posting may shift the cursor. With
// always_scroll the notices go out even if the cursor stays put.
template <class Move>
void TDataSet::Navigate(Move move, bool always_scroll) {
  CheckActive();
  CheckNotDisplaying();
  CheckBrowseMode();
  if (!Active()) return;
  BeforeScroll(*this);
  if (!Active()) return;
  const int old = store_->cur;
  move(*store_);
  const int distance = store_->cur - old;
  if (distance != 0 || always_scroll) {
    NotifySources(kLinkScrolled, nullptr, distance);
    AfterScroll(*this);
  }
}

void TDataSet::First() {
  Navigate(
      [this](Store& s) {
        s.cur = s.Count() > 0 ? 0 : -1;
        bof_ = true;
        eof_ = s.Count() == 0;
      },
      true);
}

void TDataSet::Last() {
  Navigate(
      [this](Store& s) {
        s.cur = s.Count() - 1;
        eof_ = true;
        bof_ = s.Count() == 0;
      },
      true);
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

// Returns the rows actually moved, negative when moving back. The end flags are set by trying to
// pass an end, not by reaching it: with five rows and the cursor on the fourth, MoveBy(1) lands on
// the last row with eof_ false, and a second MoveBy(1) moves 0 and sets eof_.
int TDataSet::MoveBy(int distance) {
  int moved = 0;
  Navigate(
      [&](Store& s) {
        const int count = s.Count();
        if (count == 0) {
          bof_ = eof_ = true;
          return;
        }
        // Computed in 64 bits, so a huge distance cannot overflow before it is clamped.
        const int64_t target = static_cast<int64_t>(s.cur) + distance;
        const int clamped = static_cast<int>(std::clamp<int64_t>(target, 0, count - 1));
        moved = clamped - s.cur;
        s.cur = clamped;
        if (distance > 0) {
          eof_ = target > count - 1;
          if (moved != 0) bof_ = false;
        } else if (distance < 0) {
          bof_ = target < 0;
          if (moved != 0) eof_ = false;
        }
      },
      false);
  return moved;
}

void TDataSet::SetRecNo(int recno) {
  CheckActive();
  if (recno < 1 || recno > RecordCount()) {
    throw EDatabaseError(Who() + "Record number out of range: " + std::to_string(recno));
  }
  Navigate(
      [&](Store& s) {
        // A pending post may have changed the rows; stay within them.
        s.cur = std::min(recno - 1, s.Count() - 1);
        bof_ = eof_ = false;
      },
      true);
}

// --- editing ---

void TDataSet::BeginInsert(bool append) {
  CheckActive();
  CheckNotDisplaying();
  CheckBrowseMode();
  // Settling the previous row ran handlers, which may have closed the dataset.
  CheckActive();
  CheckCanModify();
  BeforeInsert(*this);
  BeforeScroll(*this);
  if (state_ != dsBrowse) return;  // a handler closed the dataset
  Store& s = *store_;
  s.buffer.assign(s.defs.size(), Variant());
  // Insert goes before the cursor row, or to 0 in an empty dataset where cur is -1. The cursor
  // itself is not moved, so Cancel returns to the same row.
  s.insert_pos = append ? s.Count() : std::max(s.cur, 0);
  modified_ = false;
  SetState(dsInsert);
  OnNewRecord(*this);
  // Defaults filled in by OnNewRecord do not count as changes, so a new row the user never touched
  // is cancelled, not posted, when the cursor moves on.
  modified_ = false;
  NotifySources(kLinkDataSetChanged);
  AfterInsert(*this);
  AfterScroll(*this);
}

void TDataSet::Insert() { BeginInsert(false); }

void TDataSet::Append() { BeginInsert(true); }

void TDataSet::Edit() {
  CheckActive();
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckNotDisplaying();
  if (store_->Count() == 0) {
    Append();
    return;
  }
  CheckCanModify();
  BeforeEdit(*this);
  if (state_ != dsBrowse || store_->cur < 0) return;
  Store& s = *store_;
  // The buffer is a copy of the record, and its index among all records is kept because cur counts
  // visible rows only.
  s.edit_record = s.RecordIndex(s.cur);
  s.buffer = s.rows.Values(static_cast<size_t>(s.edit_record));
  modified_ = false;
  SetState(dsEdit);
  NotifySources(kLinkRecordChanged);
  AfterEdit(*this);
}

void TDataSet::Post() {
  CheckActive();
  if (state_ != dsEdit && state_ != dsInsert) return;
  CheckNotDisplaying();
  // Controls hand over their text first, so that BeforePost sees the final values.
  NotifySources(kLinkUpdateData);
  BeforePost(*this);
  if (state_ != dsEdit && state_ != dsInsert) return;  // a handler settled it
  Store& s = *store_;
  if (state_ == dsInsert) {
    const int pos = s.insert_pos;
    // Translates a visible position into a record index. If visible row 1 is record 4, a row
    // inserted at 1 is stored at index 4; an append goes after all records, hidden ones included.
    const int ri = pos < s.Count() ? s.RecordIndex(pos) : static_cast<int>(s.rows.size());
    s.rows.Insert(static_cast<size_t>(ri), std::move(s.buffer));
    ++rows_version_;
    if (s.filtering()) {
      s.RecordInserted(ri);
      if (s.filter->Match(s.rows.Values(static_cast<size_t>(ri)))) {
        s.visible.insert(s.visible.begin() + pos, ri);
        s.cur = pos;
      } else {
        // The new row is stored but does not pass the filter, so the cursor takes the visible row
        // at that position, or the last one, or -1 if there is none.
        s.cur = std::min(pos, s.Count() - 1);
      }
    } else {
      s.cur = pos;
    }
  } else {
    const auto edited = static_cast<size_t>(s.edit_record);
    s.rows.Update(edited, std::move(s.buffer));
    // An edited row that no longer passes the filter drops out of view. rows_version_ rises only
    // in this case of an edit, because otherwise no row changes its position.
    if (s.filtering() && !s.filter->Match(s.rows.Values(edited))) {
      s.visible.erase(s.visible.begin() + s.cur);
      s.cur = std::min(s.cur, s.Count() - 1);
      ++rows_version_;
    }
  }
  s.buffer.clear();
  s.edit_record = -1;
  modified_ = false;
  bof_ = eof_ = s.Count() == 0;
  SetState(dsBrowse);
  NotifySources(kLinkDataSetChanged);
  AfterPost(*this);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  CheckNotDisplaying();
  BeforeCancel(*this);
  if (state_ != dsEdit && state_ != dsInsert) return;
  store_->buffer.clear();
  store_->edit_record = -1;
  modified_ = false;
  SetState(dsBrowse);
  NotifySources(kLinkDataSetChanged);
  AfterCancel(*this);
}

void TDataSet::Delete() {
  CheckActive();
  CheckNotDisplaying();
  // A row being inserted has no record yet, so dropping the buffer is all there is to delete.
  if (state_ == dsInsert) {
    Cancel();
    return;
  }
  if (store_->Count() == 0) {
    throw EDatabaseError(Who() + "Cannot perform this operation on an empty dataset");
  }
  CheckCanModify();
  BeforeDelete(*this);
  BeforeScroll(*this);
  if (!Active() || store_->cur < 0) return;
  Store& s = *store_;
  const int ri = s.RecordIndex(s.cur);
  s.rows.Erase(static_cast<size_t>(ri));
  ++rows_version_;
  if (s.filtering()) {
    s.visible.erase(s.visible.begin() + s.cur);
    s.RecordErased(ri);
  }
  // The cursor keeps its position, so the following row moves under it. Deleting the last of three
  // rows gives min(2, 1) = 1, and deleting the only row gives -1.
  s.cur = std::min(s.cur, s.Count() - 1);
  bof_ = eof_ = s.Count() == 0;
  s.buffer.clear();
  s.edit_record = -1;
  modified_ = false;
  SetState(dsBrowse);
  NotifySources(kLinkDataSetChanged);
  AfterDelete(*this);
  AfterScroll(*this);
}

void TDataSet::CheckBrowseMode() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  CheckNotDisplaying();
  // Text still in a control may set modified_, so it has to be collected before choosing between
  // posting and cancelling.
  NotifySources(kLinkUpdateData);
  if (modified_) {
    Post();
  } else {
    Cancel();
  }
}

// --- filter ---

void TDataSet::Refilter() {
  // Precondition: open, browsing; filter_ and filtered_ already hold the new setting.
  std::optional<FilterExpr> filter;
  if (filtered_ && !filter_.empty()) {
    filter = FilterExpr::Parse(filter_);
    filter->Bind(store_->defs, DefaultFormatSettings());
    if (filter->MatchesAll()) filter.reset();
  }
  store_->filter = std::move(filter);
  store_->RebuildVisible();
  store_->cur = store_->Count() > 0 ? 0 : -1;
  bof_ = true;
  eof_ = store_->Count() == 0;
  ++rows_version_;
  NotifySources(kLinkDataSetChanged);
}

void TDataSet::SetFilter(std::string filter) {
  if (filter == filter_) return;
  FilterExpr parsed = FilterExpr::Parse(filter);  // a syntax error changes nothing
  // With the filter in force, binding also happens before anything changes, so an unknown field
  // leaves the old filter and any pending row intact. Otherwise the text is only stored, and
  // binding waits until the filter is switched on or the dataset opens.
  if (Active() && filtered_) {
    CheckNotDisplaying();
    parsed.Bind(store_->defs, DefaultFormatSettings());
    CheckBrowseMode();
    BeforeScroll(*this);
    filter_ = std::move(filter);
    Refilter();
    AfterScroll(*this);
  } else {
    filter_ = std::move(filter);
  }
}

void TDataSet::SetFiltered(bool filtered) {
  if (filtered == filtered_) return;
  // Tries the stored filter out first, so that a failure leaves filtered_ as it was.
  if (filtered) {
    FilterExpr parsed = FilterExpr::Parse(filter_);
    if (Active()) parsed.Bind(store_->defs, DefaultFormatSettings());
  }
  if (!Active()) {
    filtered_ = filtered;
    return;
  }
  CheckNotDisplaying();
  CheckBrowseMode();
  BeforeScroll(*this);
  filtered_ = filtered;
  Refilter();
  AfterScroll(*this);
}

// ---------------------------------------------------------------------------

TClientDataSet::TClientDataSet(TComponent* owner) : TDataSet(owner) {}

TClientDataSet::~TClientDataSet() = default;

Variant TClientDataSet::Data() const {
  CheckActive();
  return Variant(Snapshot());
}

void TClientDataSet::SetData(const Variant& data) {
  if (data.type() != Variant::Type::Data) {
    throw EDatabaseError(Who() + "Data must be a data packet, not " + data.DebugText());
  }
  const DataPacket& p = data.AsDataPacket();
  OpenWith(p.fields, p.rows);
}

// Moves the packet out instead of copying it, unless another Variant shares it.
void TClientDataSet::SetData(Variant&& data) {
  if (data.type() != Variant::Type::Data) {
    throw EDatabaseError(Who() + "Data must be a data packet, not " + data.DebugText());
  }
  LoadPacket(std::move(data).TakeDataPacket());
}

void TClientDataSet::LoadPacket(DataPacket packet) {
  OpenWith(std::move(packet.fields), std::move(packet.rows));
}

// Opens with no rows, taking the columns from the fields already present. Calculated fields get no
// column, and only string columns carry a size.
void TClientDataSet::CreateDataSet() {
  if (FieldCount() == 0) throw EDatabaseError(Who() + "No fields defined");
  std::vector<FieldDef> defs;
  for (int i = 0; i < FieldCount(); ++i) {
    TField* f = Field(i);
    if (f->Calculated()) continue;
    defs.push_back(
        {f->FieldName(), f->DataType(), f->DataType() == FieldType::String ? f->Size() : 0});
  }
  OpenWith(std::move(defs), {});
}

int TClientDataSet::ChangeCount() const { return Active() ? store().rows.ChangeCount() : 0; }

Variant TClientDataSet::Delta() const {
  CheckActive();
  return Variant(store().rows.Delta(store().defs));
}

void TClientDataSet::MergeChangeLog() {
  CheckActive();
  store().rows.MergeChangeLog();
}

// Discards the pending row first, then the logged changes. Rows may come back or vanish, so the
// visible list is rebuilt and the cursor goes to the first row.
void TClientDataSet::CancelUpdates() {
  CheckActive();
  CheckNotDisplaying();
  Cancel();
  if (!Active()) return;
  BeforeScroll(*this);
  Store& s = store();
  s.rows.CancelUpdates();
  ++rows_version_;
  s.RebuildVisible();
  s.cur = s.Count() > 0 ? 0 : -1;
  bof_ = true;
  eof_ = s.Count() == 0;
  NotifySources(kLinkDataSetChanged);
  AfterScroll(*this);
}

// A pending row is settled first, with its usual events, before all rows go. No delete or scroll
// handlers run for the removal itself.
void TClientDataSet::EmptyDataSet() {
  CheckActive();
  CheckNotDisplaying();
  CheckBrowseMode();
  if (!Active()) return;
  Store& s = store();
  s.rows.Clear();
  ++rows_version_;
  s.visible.clear();
  s.cur = -1;
  bof_ = eof_ = true;
  NotifySources(kLinkDataSetChanged);
}

}  // namespace platform
