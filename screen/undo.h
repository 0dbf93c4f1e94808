// The planner's history of accepted changes on the screen, for undo and redo: each step
// is what the service accepted in one action (a save, a delete, a copy, a bulk change),
// kept as the change packets it accepted. Undoing sends the inverse packet, redoing the
// step's own again: both carry the values they expect to find, so the service refuses
// them when another planner changed those lines since. Pure; the screen makes the calls.
#pragma once

#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/packet.h"

namespace screen {

// What a step did, in words ("a exclusão de Corte de Ana"), and the packets accepted.
// Every packet has the operator plan's fields, in the same order.
struct UndoStep {
  std::string what;
  std::vector<platform::ChangePacket> deltas;
  std::string operator_code;  // the one operator the step touched, empty for several
};

// The packets of a step as one packet: their changes in order. Empty without packets.
platform::ChangePacket JoinDeltas(const std::vector<platform::ChangePacket>& deltas);

// The packet that takes back `delta` once applied: its changes in reverse order, an
// insert becoming a delete of the row inserted, a delete an insert of the row deleted,
// an update the update from the new row back to the old.
platform::ChangePacket InverseDelta(const platform::ChangePacket& delta);

// The steps of one team and month, with the place between the steps done (undoable) and
// those undone (redoable).
class UndoHistory {
 public:
  // Whether the steps are of `team` and `month` (an empty history is of any).
  bool IsFor(const std::string& team, platform::TDateTime month) const;
  // Forgets every step unless they are of `team` and `month`.
  void Follow(const std::string& team, platform::TDateTime month);
  // A step accepted for `team` and `month` (following them first): it becomes the next
  // to undo, and the steps undone before it can no longer be redone.
  void Record(const std::string& team, platform::TDateTime month, UndoStep step);
  // The step an undo / a redo would take back or do again; null for none.
  const UndoStep* NextUndo() const;
  const UndoStep* NextRedo() const;
  // The service accepted the undo / the redo of that step.
  void Undone();
  void Redone();
  void Clear();

 private:
  std::string team_;
  platform::TDateTime month_;
  std::vector<UndoStep> steps_;
  size_t done_ = 0;  // steps_[0, done_) are done, the rest undone
};

}  // namespace screen
