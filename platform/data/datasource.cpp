/*
 * Relays what happens in a dataset to the links registered on a source, and then to the source's
 * own events. State changes are found by comparing State() with last_state_, and a link's edit
 * mode by comparing Editing() with its editing_, so repeated calls without a change stay silent.
 * Sources and links hold plain pointers to each other, so whichever goes first has to take itself
 * out of the other.
 */
#include "platform/data/datasource.h"

#include <algorithm>

#include "platform/data/link_events.h"

namespace platform {

// --- TDataSource ---

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  const std::vector<TDataLink*> links = links_;
  links_.clear();
  for (TDataLink* link : links) {
    // Cleared before the callback, so the link sees no dataset in ActiveChanged and its own
    // destructor will not call RemoveLink on a source that is gone.
    link->source_ = nullptr;
    link->editing_ = false;
    link->ActiveChanged();
  }
  if (dataset_) dataset_->DetachSource(this);
}

TDataSetState TDataSource::State() const {
  return dataset_ && !switching_ ? dataset_->State() : dsInactive;
}

template <class F>
void TDataSource::ForEachLink(F&& f) {
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* link : links) {
    // A callback may have removed links; skip those.
    if (std::find(links_.begin(), links_.end(), link) != links_.end()) f(*link);
  }
}

void TDataSource::StateMaybeChanged(bool tell_links_active) {
  const TDataSetState now = State();
  if (now == last_state_) return;
  // True only if one side of the change is dsInactive: opening gives true, dsBrowse to dsEdit
  // gives false.
  const bool activity_changed = (now == dsInactive) != (last_state_ == dsInactive);
  // Recorded before the callbacks run, so a callback that changes the state again is compared with
  // this state, not the older one.
  last_state_ = now;
  ForEachLink([&](TDataLink& link) {
    if (activity_changed && tell_links_active) link.ActiveChanged();
    // Editing() asks the dataset directly and ignores switching_: moving from one dataset in
    // dsEdit to another in dsEdit fires no EditingChanged.
    const bool editing = link.Editing();
    if (editing != link.editing_) {
      link.editing_ = editing;
      link.EditingChanged();
    }
  });
  OnStateChange(*this);
}

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset == dataset_) return;
  if (dataset_) dataset_->DetachSource(this);
  dataset_ = dataset;
  if (dataset_) dataset_->AttachSource(this);
  // The old state ends before the new one begins; the handler of the inactive step
  // already sees the new dataset.
  switching_ = true;
  // Passing false holds back ActiveChanged in both steps; the links get it once, after the switch.
  StateMaybeChanged(false);
  switching_ = false;
  if (dataset_) StateMaybeChanged(false);
  // Links see another dataset even when the state is the same.
  ForEachLink([](TDataLink& link) { link.ActiveChanged(); });
  if (dataset_ && dataset_->Active()) OnDataChange(*this, nullptr);
}

void TDataSource::Notify(int what, TField* field, int distance) {
  switch (what) {
    case kLinkDataSetChanged:
      ForEachLink([](TDataLink& link) { link.DataSetChanged(); });
      OnDataChange(*this, nullptr);
      break;
    case kLinkScrolled:
      ForEachLink([&](TDataLink& link) { link.DataSetScrolled(distance); });
      OnDataChange(*this, nullptr);
      break;
    case kLinkRecordChanged:
      ForEachLink([&](TDataLink& link) { link.RecordChanged(field); });
      OnDataChange(*this, field);
      break;
    case kLinkFieldsChanged:
      ForEachLink([](TDataLink& link) { link.DataSetChanged(); });
      break;
    case kLinkUpdateData:
      ForEachLink([](TDataLink& link) { link.UpdateData(); });
      break;
    case kLinkFocusControl:
      if (field) ForEachLink([&](TDataLink& link) { link.FocusControl(*field); });
      break;
    default:
      break;
  }
}

void TDataSource::DataSetDestroyed() {
  dataset_ = nullptr;
  // Set directly instead of through StateMaybeChanged, which would fire OnStateChange.
  last_state_ = dsInactive;
  ForEachLink([](TDataLink& link) {
    link.editing_ = false;
    link.ActiveChanged();
  });
}

void TDataSource::Edit() {
  if (dataset_ && auto_edit_ && dataset_->State() == dsBrowse) dataset_->Edit();
}

void TDataSource::AddLink(TDataLink* link) { links_.push_back(link); }

void TDataSource::RemoveLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

// --- TDataLink ---

TDataLink::~TDataLink() {
  if (source_) source_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == source_) return;
  if (source_) source_->RemoveLink(this);
  source_ = source;
  if (source_) source_->AddLink(this);
  // Taken over without a callback, so EditingChanged reports only changes that come after the
  // registration.
  editing_ = Editing();
  ActiveChanged();
}

TDataSet* TDataLink::DataSet() const { return source_ ? source_->DataSet() : nullptr; }

bool TDataLink::Active() const { return DataSet() && DataSet()->Active(); }

bool TDataLink::Editing() const {
  TDataSet* ds = DataSet();
  return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool TDataLink::Edit() {
  if (source_) source_->Edit();
  // If the source did not start an edit, this still answers true when one was already running.
  return Editing();
}

}  // namespace platform
