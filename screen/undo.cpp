/*
 * Keeps accepted steps in a row with a mark, done_, that splits it: undo reads the step just
 * before the mark, redo the one at it. NextUndo and NextRedo only look; the mark moves when the
 * caller reports success through Undone or Redone.
 */
#include "screen/undo.h"

#include <utility>

namespace screen {

using platform::Change;
using platform::ChangeOp;
using platform::ChangePacket;

ChangePacket JoinDeltas(const std::vector<ChangePacket>& deltas) {
  ChangePacket joined;
  if (deltas.empty()) return joined;
  joined.fields = deltas.front().fields;
  for (const ChangePacket& d : deltas) {
    joined.changes.insert(joined.changes.end(), d.changes.begin(), d.changes.end());
  }
  return joined;
}

ChangePacket InverseDelta(const ChangePacket& delta) {
  ChangePacket inverse;
  inverse.fields = delta.fields;
  inverse.changes.reserve(delta.changes.size());
  // Backwards, as a later change can rest on an earlier one: an insert and then an update of that
  // row are taken back as an update, then a delete.
  for (auto it = delta.changes.rbegin(); it != delta.changes.rend(); ++it) {
    switch (it->op) {
      case ChangeOp::Insert:
        inverse.changes.push_back({ChangeOp::Delete, it->row, {}});
        break;
      case ChangeOp::Delete:
        inverse.changes.push_back({ChangeOp::Insert, {}, it->old});
        break;
      case ChangeOp::Update:
        inverse.changes.push_back({ChangeOp::Update, it->row, it->old});
        break;
    }
  }
  return inverse;
}

bool UndoHistory::IsFor(const std::string& team, platform::TDateTime month) const {
  return steps_.empty() || (team_ == team && month_.Value == month.Value);
}

void UndoHistory::Follow(const std::string& team, platform::TDateTime month) {
  if (!IsFor(team, month)) Clear();
}

void UndoHistory::Record(const std::string& team, platform::TDateTime month, UndoStep step) {
  // Comes before the next two lines, which overwrite the team and month it compares with.
  Follow(team, month);
  team_ = team;
  month_ = month;
  // With three steps and one undone, done_ is 2: the third is dropped and the new step takes its
  // place.
  steps_.resize(done_);
  steps_.push_back(std::move(step));
  done_ = steps_.size();
}

const UndoStep* UndoHistory::NextUndo() const { return done_ > 0 ? &steps_[done_ - 1] : nullptr; }

const UndoStep* UndoHistory::NextRedo() const {
  return done_ < steps_.size() ? &steps_[done_] : nullptr;
}

void UndoHistory::Undone() {
  if (done_ > 0) --done_;
}

void UndoHistory::Redone() {
  if (done_ < steps_.size()) ++done_;
}

void UndoHistory::Clear() {
  steps_.clear();
  done_ = 0;
}

}  // namespace screen
