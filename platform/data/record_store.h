// RecordStore: the rows of an open dataset, in their order, with the change log that
// keeps each row's net change since the rows were loaded or the log was merged. An
// insert later modified is one insert; an insert later deleted is nothing; an update
// that brings a row back to its base values leaves no entry. Internal to the dataset.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/packet.h"

namespace platform {

class RecordStore {
 public:
  // Replaces rows and log: every row of `rows` becomes a base row, in that order.
  void Load(std::vector<Row> rows);

  size_t size() const { return records_.size(); }
  const Row& Values(size_t index) const { return records_[index].values; }
  // The values of a row to convert in place while the log is empty (an open binding a
  // float field over a whole-number column); they stay the row's base values.
  Row& BaseValues(size_t index) { return records_[index].values; }

  // A new row before row `index` (at the end when `index` is size()), logged as an
  // insert.
  void Insert(size_t index, Row values);
  // Writes `values` over row `index`, logging the net change; equal values change
  // nothing.
  void Update(size_t index, Row values);
  // Removes row `index`, logging the net change.
  void Erase(size_t index);

  // Rows with a change logged: inserted, modified or deleted.
  int ChangeCount() const { return change_count_; }
  // The log over `fields`, one entry a changed row, in the order of each row's first
  // change.
  ChangePacket Delta(const std::vector<FieldDef>& fields) const;
  // The rows as they stand become the base rows; the log empties.
  void MergeChangeLog();
  // The base rows come back in their base order; the log empties.
  void CancelUpdates();
  // No rows and an empty log.
  void Clear();

 private:
  enum Status : uint8_t { kBase, kInserted, kModified };

  struct Record {
    Row values;
    Row original;           // the base values, while kModified
    int64_t seq = 0;        // order of the row's first change; 0 while unchanged
    int64_t base_ord = -1;  // position in the base rows; -1 for inserted rows
    Status status = kBase;
  };

  struct DeletedRecord {
    int64_t seq;
    int64_t base_ord;
    Row old;
  };

  std::vector<Record> records_;
  std::vector<DeletedRecord> deleted_;
  int64_t next_seq_ = 1;
  int change_count_ = 0;
};

}  // namespace platform
