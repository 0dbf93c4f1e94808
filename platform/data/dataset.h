// Datasets: in-memory tables with typed fields, a current-row cursor, an edit state,
// a filter and a change log.
//
// TDataSet is the record engine (state, cursor, editing, events, filter, Locate).
// TClientDataSet adds its packet face: Data, Delta and the change log operations. Only
// TClientDataSet is created directly.
//
// States: dsInactive (closed) → dsBrowse (open) → dsEdit / dsInsert (a row in the edit
// buffer) → dsBrowse (Post or Cancel) → dsInactive (Close).
//
// Events, all Event<TDataSet&>. A before-event vetoes by throwing (EAbort for a silent
// refusal, any other exception for an error): the operation then stops with nothing
// changed and the exception propagates to the caller. Exceptions from after-events
// propagate too, but the operation has already completed. Firing order:
//   Open:    BeforeOpen, [state browse], AfterOpen, AfterScroll (when not empty)
//   Close:   BeforeClose, [state inactive], AfterClose
//   Insert, Append:
//            (CheckBrowseMode), BeforeInsert, BeforeScroll, [state insert, blank row],
//            OnNewRecord, AfterInsert, AfterScroll
//   Edit:    BeforeEdit, [state edit], AfterEdit; on an empty dataset Edit is Append
//   Post:    data links' UpdateData, BeforePost, [row stored, state browse], AfterPost
//   Cancel:  BeforeCancel, [state browse], AfterCancel
//   Delete:  (an insert is cancelled instead), BeforeDelete, BeforeScroll, [row removed,
//            state browse], AfterDelete, AfterScroll
//   First, Last, Locate, SetRecNo:
//            (CheckBrowseMode), BeforeScroll, [move], AfterScroll
//   Next, Prior, MoveBy:
//            (CheckBrowseMode), BeforeScroll, [move], AfterScroll only when the current
//            row changed
// "[state ...]" is where the data sources see the new state (their OnStateChange).
// Changes made by program fire exactly the same events as changes made by controls.
//
// Filtering: Filter holds an expression; while Filtered is true only matching rows are
// visible (RecordCount, navigation, Locate). Grammar, keywords case-insensitive:
//   expr := or; or := and {OR and}; and := not {AND not}; not := NOT not | primary
//   primary := '(' expr ')' | field op literal | field IS [NOT] NULL
//   op := = <> < > <= >=        field := NAME | [NAME]
//   literal := 'text' ('' for a quote) | number
// The literal is read by the field's type under the default format settings (a date
// field: StrToDateTime, so '15/03/2024' or '15/03/2024 10:30:00' under pt-BR; a float
// field: StrToFloat, '40,5'). Text compares exactly and case-sensitively, a null text
// as the empty text; a null number or date-time matches no comparison, only IS NULL.
// A malformed expression throws EDatabaseError naming the fault and its position, and
// leaves Filter and Filtered as they were.
//
// Display rows: a grid paints every row it shows through the dataset's own fields. A
// DisplayRow guard makes every field read one row of the view while it lives, without
// moving the cursor and without any event or data link notification; see DisplayRow.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/packet.h"
#include "platform/core/variant.h"
#include "platform/data/field.h"

namespace platform {

class TDataSource;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// Locate options, combined with |.
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };

class TDataSet : public TComponent {
 public:
  ~TDataSet() override;

  // --- state ---
  TDataSetState State() const { return state_; }
  bool Active() const { return state_ != dsInactive; }
  // Whether a field was written since the edit or insert began.
  bool Modified() const { return modified_; }
  // A read-only dataset refuses Insert, Append, Edit and Delete with EDatabaseError.
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }

  // Closes: discards a pending edit without events, frees the rows (and the fields the
  // dataset created itself). Does nothing when inactive.
  void Close();
  void SetActive(bool active);  // true: Open(); false: Close()
  // Opens the dataset. A client dataset forgets its rows when closed, so this throws
  // EDatabaseError "Missing data packet" unless the dataset is already open; use
  // TClientDataSet::SetData or CreateDataSet.
  void Open();

  // --- fields ---
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // Throws EDatabaseError for an index out of range.
  TField* Field(int index) const;
  // Case-insensitive. FindField answers null; FieldByName throws EDatabaseError
  // "Field 'NAME' not found".
  TField* FindField(std::string_view name) const;
  TField* FieldByName(std::string_view name) const;
  // Attaches a persistent field (same as field->SetDataSet(this)).
  void AddField(TField* field);

  // --- cursor ---
  // Rows visible through the filter; the row being inserted is not counted.
  int RecordCount() const;
  // No visible rows and not inserting.
  bool IsEmpty() const;
  // Whether a row of the whole data, as Data() would give it, matches `filter` (the
  // grammar of Filter), whatever the dataset's own filter: a copy filtered by it would
  // not be empty. EDatabaseError for a closed dataset or a filter that does not read.
  bool AnyRowMatches(std::string_view filter) const;
  // Position of the current row among the visible rows, from 1; 0 when there is none.
  // While inserting, the position the new row will take.
  int RecNo() const;
  // Moves to row `recno` (1..RecordCount) as Locate does. Throws EDatabaseError when out
  // of range.
  void SetRecNo(int recno);
  // Bof: First was called or Prior could not move. Eof: Last was called or Next could
  // not move. Both are true on an empty dataset and after opening an empty one.
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves by `distance` rows, stopping at either end; returns the rows actually moved.
  int MoveBy(int distance);

  // Moves to the first visible row whose fields (names separated by ';') equal
  // `values` (one Variant, or an array Variant with one value per field). Values are
  // read by each field's type (text as the field's SetAsString would).
  // loCaseInsensitive folds ASCII and Latin-1 letters ("AÇÃO" finds "ação");
  // loPartialKey matches texts that begin with the value. Returns false,
  // without moving or firing scroll events, when none matches. Linear in the rows.
  bool Locate(std::string_view field_names, const Variant& values, unsigned options = 0);

  // --- editing ---
  // Inserts a blank row before the current row (Insert) or after the last (Append).
  void Insert();
  void Append();
  // Starts editing the current row. Nothing when already editing or inserting.
  void Edit();
  // Stores the edit buffer. Nothing in browse state; EDatabaseError when inactive.
  void Post();
  // Discards the edit buffer. Nothing in browse or inactive state.
  void Cancel();
  // Deletes the current row (cancels an insert instead). EDatabaseError when empty.
  void Delete();
  // Settles a pending edit: has the data links write their pending edits, then posts
  // when a field was modified and cancels otherwise. Nothing in browse state.
  void CheckBrowseMode();

  // --- filter ---
  const std::string& Filter() const { return filter_; }
  // While Filtered and open, the new expression applies at once and the cursor goes to
  // the first row (as First); an invalid one throws and changes nothing.
  void SetFilter(std::string filter);
  bool Filtered() const { return filtered_; }
  // Switching on checks the expression (an empty one shows every row).
  void SetFiltered(bool filtered);

  // --- display rows ---
  // Rows a display shows: the visible rows and, while inserting, the new row at RecNo()
  // (the rows from there on shift down by one). 0 when inactive.
  int DisplayRowCount() const;
  // The row the fields read while a DisplayRow guard is alive (1..DisplayRowCount()),
  // 0 when none is.
  int DisplayedRow() const { return display_ + 1; }
  // Changes whenever a row position held from before may name another row since:
  // open, load, close, a row stored by an insert or removed (a delete, a post the
  // filter hides), a filter change, CancelUpdates, EmptyDataSet. Edits that keep
  // every row where it is leave it.
  uint64_t RowsVersion() const { return rows_version_; }

  // While alive, every field of `dataset` reads row `row` (1..DisplayRowCount(), in
  // view order: filtered, with the row being inserted at RecNo()). The current row
  // reads the edit buffer while editing or inserting (what was typed), every other row
  // its stored values. Cursor, state, RecNo, Bof/Eof and Modified stay as they are;
  // nothing fires. Switching rows costs constant time.
  // While a guard is alive the dataset refuses, with EDatabaseError, field writes and
  // everything that would move the cursor or change rows or state (navigation,
  // Locate, Insert/Append/Edit/Post/Cancel/Delete, CheckBrowseMode, filter changes,
  // Close, loading data, CancelUpdates, EmptyDataSet): the row being read must stay
  // where it is. A call that would do nothing anyway (Post in browse state) still does
  // nothing. Reads of anything else (RecordCount, Data, Delta) are unaffected.
  // Guards nest; each restores on destruction (also during unwinding) the row read
  // before it. The guard must not outlive the dataset.
  class DisplayRow {
   public:
    // Throws EDatabaseError when the dataset is closed or `row` is out of range
    // (nothing changed then).
    DisplayRow(TDataSet& dataset, int row);
    ~DisplayRow();
    DisplayRow(const DisplayRow&) = delete;
    DisplayRow& operator=(const DisplayRow&) = delete;

   private:
    TDataSet& dataset_;
    int previous_;
  };

  // --- controls ---
  // While disabled (counted), data sources hear only state changes; the last
  // EnableControls tells them the whole dataset changed.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ > 0; }

  // --- events ---
  Event<TDataSet&> BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  Event<TDataSet&> BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  Event<TDataSet&> BeforePost, AfterPost, BeforeCancel, AfterCancel;
  Event<TDataSet&> BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  // After a blank row was set up by Insert or Append, to fill defaults. Writes made
  // here do not make the row modified, so CheckBrowseMode still cancels it when
  // nothing else is written.
  Event<TDataSet&> OnNewRecord;

 protected:
  explicit TDataSet(TComponent* owner);

  struct Store;  // rows, change log and filter; defined in dataset_store.h
  Store& store() const { return *store_; }

  // Opens on these field definitions and base rows (change log empty), closing first
  // when open. Binds persistent fields or creates fields from the definitions. Checks
  // that every row fits the definitions; throws EDatabaseError (dataset left closed).
  void OpenWith(std::vector<FieldDef> defs, std::vector<Row> rows);
  // Every row as it stands (filter ignored), with the store's field definitions.
  DataPacket Snapshot() const;

 private:
  friend class TField;
  friend class TDataSource;
  friend class TClientDataSet;

  void SetState(TDataSetState state);
  void NotifySources(int what, TField* field = nullptr, int distance = 0);
  void DetachSource(TDataSource* source);
  void AttachSource(TDataSource* source);
  void FieldWritten(TField& field);
  void RemoveField(TField* field);
  const Variant& ActiveValue(int column) const;
  Variant& BufferValue(int column);
  void BindFields();
  void UnbindFields();
  void BeginInsert(bool append);
  template <class Move>
  void Navigate(Move move, bool always_scroll);
  void Refilter();
  void CheckActive() const;
  void CheckCanModify() const;
  void CheckNotDisplaying() const;
  std::string Who() const;

  TDataSetState state_ = dsInactive;
  bool modified_ = false;
  bool read_only_ = false;
  bool bof_ = true;
  bool eof_ = true;
  std::string filter_;
  bool filtered_ = false;
  int disable_count_ = 0;
  uint64_t rows_version_ = 0;
  int display_ = -1;  // position the fields read while a DisplayRow is alive; -1 none
  std::vector<TField*> fields_;
  std::vector<std::unique_ptr<TField>> own_fields_;  // created from a packet
  std::vector<TDataSource*> sources_;
  std::unique_ptr<Store> store_;
};

// The in-memory client dataset: rows arrive as whole data packets and leave as a
// change log.
//
// Change log: the net change of each row since the last load or merge, in the order
// each row was first changed. An insert later modified is one insert (with the latest
// values); an insert later deleted is nothing; a post that leaves a row equal to its
// base values removes its entry; deleting a modified row is a delete carrying the base
// values. ChangeCount is the number of entries.
class TClientDataSet : public TDataSet {
 public:
  explicit TClientDataSet(TComponent* owner);
  ~TClientDataSet() override;

  // Read: a DataPacket Variant with every row as it stands, unmerged changes included,
  // in order, filter ignored (the edit buffer is not included). Throws EDatabaseError
  // when inactive.
  Variant Data() const;
  // Write: replaces rows and change log with those of a DataPacket Variant and makes
  // the first row current; an open dataset is closed and reopened, so its data sources
  // see inactive and then browse (a pending edit is dropped without events). Persistent
  // fields must find their columns (EDatabaseError naming the field otherwise, the
  // dataset then left closed). Throws EDatabaseError for a Variant that is no packet.
  void SetData(const Variant& data);
  // The same for a Variant given away: a packet no other Variant shares is moved in.
  void SetData(Variant&& data);

  // SetData for a packet the caller gives away: the rows are moved, not copied.
  void LoadPacket(DataPacket packet);

  // Opens an empty dataset on the persistent fields' definitions. EDatabaseError when
  // there are none.
  void CreateDataSet();

  // Number of entries in the change log; 0 when inactive.
  int ChangeCount() const;
  // A ChangePacket Variant: the store's field definitions and the change log.
  // EDatabaseError when inactive.
  Variant Delta() const;
  // Takes the rows as they stand as the new base; the log becomes empty.
  void MergeChangeLog();
  // Returns every row to its base values, order and presence; the log becomes empty.
  // A pending edit is cancelled first (with its events).
  void CancelUpdates();
  // Removes every row and empties the log, leaving the dataset open. A pending edit is
  // settled first with CheckBrowseMode (and so may be posted). EDatabaseError when
  // inactive.
  void EmptyDataSet();
};

}  // namespace platform
