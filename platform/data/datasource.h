// TDataSource: the connection between one dataset and the controls that show it.
// TDataLink: a control's listener on a data source.
//
// A data source follows its dataset's state and data and tells every registered link,
// in registration order, then fires its own events:
//
//   OnStateChange(source)        on every actual change of the state seen through the
//                                source: the dataset's state changes, or the source is
//                                pointed at another dataset (which goes through
//                                dsInactive: old state → inactive → new state, each
//                                step that changes the state firing once; DataSet()
//                                already answers the new dataset at the inactive step,
//                                so a handler sees where the source is going). Never
//                                fired when the state stays the same.
//   OnDataChange(source, field)  after the links heard of a change of data: field null
//                                for a new current row, a reload, a filter change, an
//                                open, an insert or delete, the end of an edit; the
//                                field for a value written into the edit buffer.
//
// Link callbacks (TDataLink virtuals), all default no-ops:
//   ActiveChanged()          the dataset opened or closed, or the link now sees another
//                            dataset (set the source, or the source's dataset)
//   DataSetChanged()         the rows changed as a whole (open, reload, filter, insert,
//                            delete, post, cancel, EnableControls), or a field left
//                            the open dataset (look your fields up again)
//   DataSetScrolled(d)       the current row moved by d positions (may be 0 when First
//                            or Last was asked for while already there)
//   RecordChanged(field)     a field of the active row was written (field), or the row
//                            as a whole changed (null)
//   EditingChanged()         Editing() changed
//   UpdateData()             write your pending edit into the field now: called by
//                            Post (before BeforePost sees the row) and CheckBrowseMode
//   FocusControl(field)      TField::FocusControl: take the focus when you show field
// Callbacks run synchronously inside the dataset operation. While the dataset's
// controls are disabled only state changes, UpdateData and FocusControl are sent. A link may
// unregister itself (or others) from a callback; links removed meanwhile are not called.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/data/dataset.h"

namespace platform {

class TDataLink;

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* owner);
  // Detaches every link (they see ActiveChanged) and leaves the dataset.
  ~TDataSource() override;

  TDataSet* DataSet() const { return dataset_; }
  // Points the source at `dataset` (null allowed). Links see ActiveChanged; the state
  // change event fires as described above. The source does not own the dataset; a
  // dataset destroyed first detaches itself (then without OnStateChange, since its
  // owner may be half destroyed).
  void SetDataSet(TDataSet* dataset);

  // dsInactive without a dataset, otherwise the dataset's state.
  TDataSetState State() const;

  // Whether controls may start an edit by themselves (typing into a grid). Default true.
  bool AutoEdit() const { return auto_edit_; }
  void SetAutoEdit(bool auto_edit) { auto_edit_ = auto_edit; }

  // Starts editing the dataset when it browses and AutoEdit is on; the before-events
  // may veto (the exception propagates).
  void Edit();

  Event<TObject&> OnStateChange;
  Event<TObject&, TField*> OnDataChange;

 private:
  friend class TDataSet;
  friend class TDataLink;

  // Dataset notifications (TDataSet calls them).
  void StateMaybeChanged(bool tell_links_active = true);
  void Notify(int what, TField* field, int distance);
  void DataSetDestroyed();
  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);
  template <class F>
  void ForEachLink(F&& f);

  TDataSet* dataset_ = nullptr;
  TDataSetState last_state_ = dsInactive;
  bool switching_ = false;  // between two datasets: State() answers dsInactive
  bool auto_edit_ = true;
  std::vector<TDataLink*> links_;
};

class TDataLink {
 public:
  TDataLink() = default;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;
  // Unregisters from its source.
  virtual ~TDataLink();

  TDataSource* DataSource() const { return source_; }
  // Registers with `source` (null unregisters). ActiveChanged follows when the
  // dataset seen changes.
  void SetDataSource(TDataSource* source);

  // The source's dataset, or null.
  TDataSet* DataSet() const;
  // The dataset is open.
  bool Active() const;
  // The dataset edits or inserts.
  bool Editing() const;
  // Asks the source to start editing (AutoEdit); returns Editing() afterwards.
  // Exceptions of the before-events propagate.
  bool Edit();

 protected:
  // What the source tells its links, in the order the dataset does it; the defaults do
  // nothing. A link may unregister itself (or others) from any of them. While the
  // dataset's controls are disabled only UpdateData and FocusControl arrive.
  // The dataset seen opened or closed, or the link now sees another dataset (also on
  // SetDataSource and when the dataset or the source is destroyed).
  virtual void ActiveChanged() {}
  // The rows may all have changed: opened data, a refresh, a filter, EnableControls,
  // or a field removed from the open dataset.
  virtual void DataSetChanged() {}
  // The current row moved by `distance` rows (negative: towards the first).
  virtual void DataSetScrolled(int distance) { (void)distance; }
  // `field` of the current row changed (by program or by a control); null: the whole
  // row changed (a cancel, for example).
  virtual void RecordChanged(TField* field) { (void)field; }
  // Editing() turned true or false; called only on an actual change.
  virtual void EditingChanged() {}
  // Before a post: write any pending edit (a control's text) into its field. An
  // exception stops the post.
  virtual void UpdateData() {}
  // A field asked for the control that edits it (TField::FocusControl).
  virtual void FocusControl(TField& field) { (void)field; }

 private:
  friend class TDataSource;

  TDataSource* source_ = nullptr;
  bool editing_ = false;  // last Editing() the link was told about
};

}  // namespace platform
