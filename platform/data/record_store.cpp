/*
 * Tracks net changes by keeping a status, a sequence number and a base position beside each live
 * row, plus the base values of a modified one; deleted base rows move to a separate list. Insert,
 * Update and Erase keep change_count_ equal to the inserted, modified and deleted entries
 * together. Delta joins both lists by sequence number, while MergeChangeLog and CancelUpdates
 * settle the log by taking the present rows or the earlier ones as the base.
 */
#include "platform/data/record_store.h"

#include <algorithm>
#include <utility>

namespace platform {

void RecordStore::Load(std::vector<Row> rows) {
  records_.clear();
  records_.resize(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    records_[i].values = std::move(rows[i]);
    records_[i].base_ord = static_cast<int64_t>(i);
  }
  deleted_.clear();
  change_count_ = 0;
}

void RecordStore::Insert(size_t index, Row values) {
  Record rec;
  rec.values = std::move(values);
  rec.status = kInserted;
  rec.seq = next_seq_++;
  ++change_count_;
  records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(index), std::move(rec));
}

void RecordStore::Update(size_t index, Row values) {
  Record& r = records_[index];
  if (values == r.values) return;
  switch (r.status) {
    case kBase:
      // The base values must be moved aside before the new ones overwrite them.
      r.original = std::move(r.values);
      r.values = std::move(values);
      r.status = kModified;
      r.seq = next_seq_++;
      ++change_count_;
      break;
    case kModified:
      // The sequence number stays that of the first change, so further edits do not move the row
      // within the delta.
      r.values = std::move(values);
      if (r.values == r.original) {
        // Back to its base values: no change left to send.
        r.original.clear();
        r.status = kBase;
        r.seq = 0;
        --change_count_;
      }
      break;
    case kInserted:
      r.values = std::move(values);
      break;
  }
}

void RecordStore::Erase(size_t index) {
  Record r = std::move(records_[index]);
  switch (r.status) {
    case kInserted:
      --change_count_;
      break;  // never sent: nothing to delete
    case kModified:
      // Already counted when it was modified, so the count stays. The delete carries the base
      // values, not the edited ones, and keeps the place of the first change.
      deleted_.push_back({r.seq, r.base_ord, std::move(r.original)});
      break;
    case kBase:
      deleted_.push_back({next_seq_++, r.base_ord, std::move(r.values)});
      ++change_count_;
      break;
  }
  records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(index));
}

ChangePacket RecordStore::Delta(const std::vector<FieldDef>& fields) const {
  std::vector<std::pair<int64_t, Change>> entries;
  entries.reserve(static_cast<size_t>(change_count_));
  for (const Record& r : records_) {
    if (r.status == kInserted) entries.push_back({r.seq, {ChangeOp::Insert, {}, r.values}});
    if (r.status == kModified) entries.push_back({r.seq, {ChangeOp::Update, r.original, r.values}});
  }
  for (const DeletedRecord& d : deleted_) entries.push_back({d.seq, {ChangeOp::Delete, d.old, {}}});
  // Sequence numbers in the log are distinct, so an unstable sort still gives one definite order.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  ChangePacket packet;
  packet.fields = fields;
  packet.changes.reserve(entries.size());
  for (auto& e : entries) packet.changes.push_back(std::move(e.second));
  return packet;
}

void RecordStore::MergeChangeLog() {
  for (size_t i = 0; i < records_.size(); ++i) {
    Record& r = records_[i];
    r.status = kBase;
    r.original.clear();
    r.seq = 0;
    // Inserted rows get a base position here, and the others are renumbered to close gaps left by
    // deletions; a later CancelUpdates sorts by it.
    r.base_ord = static_cast<int64_t>(i);
  }
  deleted_.clear();
  change_count_ = 0;
}

void RecordStore::CancelUpdates() {
  std::vector<Record> base;
  base.reserve(records_.size() + deleted_.size());
  for (Record& r : records_) {
    if (r.status == kInserted) continue;
    if (r.status == kModified) r.values = std::move(r.original);
    base.push_back(std::move(r));
  }
  for (DeletedRecord& d : deleted_) {
    Record r;
    r.values = std::move(d.old);
    r.base_ord = d.base_ord;
    base.push_back(std::move(r));
  }
  // Deleted rows were added at the end: with base A, B, C and B erased, the list is A, C, B until
  // sorting by base position restores A, B, C.
  std::sort(base.begin(), base.end(),
            [](const Record& a, const Record& b) { return a.base_ord < b.base_ord; });
  for (Record& r : base) {
    r.status = kBase;
    r.original.clear();
    r.seq = 0;
  }
  records_ = std::move(base);
  deleted_.clear();
  change_count_ = 0;
}

void RecordStore::Clear() {
  records_.clear();
  deleted_.clear();
  change_count_ = 0;
}

}  // namespace platform
