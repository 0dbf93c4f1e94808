// Undo and redo of the planner's accepted changes: the history (screen/undo.h) is kept
// here, steps are recorded after every accepted save, delete and copy, and "Desfazer" /
// "Refazer" send them back through SetPlanOper.
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

#include "client/planning_client.h"
#include "framework/mko/result_check.h"
#include "framework/mko/showavi.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edit.h"
#include "platform/ui/menu.h"
#include "platform/ui/speedbutton.h"
#include "protocol/result_columns.h"
#include "protocol/service_answers.h"
#include "screen/command_texts.h"
#include "screen/frm_planej_equip.h"
#include "screen/globals.h"

namespace screen {

using platform::TObject;
namespace column = protocol::column;

namespace {

// Empty text for a field the packet lacks, a row too short for it, or a null value, so callers
// need no check of their own.
std::string TextAt(const platform::ChangePacket& p, const platform::Row& row,
                   std::string_view name) {
  const std::optional<size_t> i = platform::FindField(p.fields, name);
  if (!i || *i >= row.size() || row[*i].IsNull()) return {};
  return row[*i].AsString();
}

// "Corte", the process a change names, by name or else by code.
std::string ProcessOf(const platform::ChangePacket& p, const platform::Change& c) {
  // A delete carries its values in `old`; an insert or an update is named by the new row.
  const platform::Row& row = c.op == platform::ChangeOp::Delete ? c.old : c.row;
  std::string name = TextAt(p, row, column::kNmProcesso);
  return name.empty() ? TextAt(p, row, column::kCdProcesso) : name;
}

std::string Without(std::string text, char gone) {
  std::erase(text, gone);
  return text;
}

}  // namespace

// Records one save of the current operator as a single step. The name and code come from the
// current row of cdsTempPlanOper, so this must run while that row is still the operator saved.
void TfrmPlanejEquip::RecordSave(const platform::ChangePacket& delta) {
  if (delta.changes.empty() || !list_for_.set) return;
  const std::string who = cdsTempPlanOperNMOPERADOR->AsString();
  std::string what;
  if (delta.changes.size() > 1) {
    what = CommandText(texts::kStepChanges, {std::to_string(delta.changes.size()), who});
  } else {
    const platform::Change& c = delta.changes.front();
    const std::string_view key = c.op == platform::ChangeOp::Insert   ? texts::kStepInsert
                                 : c.op == platform::ChangeOp::Delete ? texts::kStepDelete
                                                                      : texts::kStepUpdate;
    what = CommandText(key, {ProcessOf(delta, c), who});
  }
  undo_.Record(list_for_.team, list_for_.month,
               {std::move(what), {delta}, cdsTempPlanOperCDOPERADOR->AsString()});
  UpdateUndoCommands();
}

// For actions the caller describes. The operator code is left empty, so a later undo or redo
// reloads whichever operator is current instead of moving to one.
void TfrmPlanejEquip::RecordStep(std::string what, std::vector<platform::ChangePacket> deltas) {
  if (deltas.empty() || !list_for_.set) return;
  undo_.Record(list_for_.team, list_for_.month, {std::move(what), std::move(deltas), {}});
  UpdateUndoCommands();
}

void TfrmPlanejEquip::UpdateUndoCommands() {
  if (sbtDesfazer == nullptr) return;  // before the design's commands are built
  // Done before NextUndo and NextRedo are read below: clearing the history after that would leave
  // their pointers dangling.
  if (list_for_.set) undo_.Follow(list_for_.team, list_for_.month);
  // Both commands need the plan at rest, with no row being edited or inserted and no unsent
  // changes, as a send ends by reading the plan again.
  const platform::TDataSetState plan_state = cdsPlanOper->State();
  // Outside the planning window the service refuses every change: an undo sent there
  // would only forget the history.
  const bool here = dtsPadrao->State() == platform::dsBrowse && plan_state != platform::dsEdit &&
                    plan_state != platform::dsInsert && boHabPlanej && TeamLoaded() &&
                    list_for_.set && undo_.IsFor(list_for_.team, list_for_.month) &&
                    (!cdsPlanOper->Active() || cdsPlanOper->ChangeCount() == 0);
  const struct {
    platform::TSpeedButton* button;
    platform::TMenuItem* item;
    const UndoStep* step;
    std::string_view caption, what;
  } commands[] = {
      {sbtDesfazer, mnuDesfazer, undo_.NextUndo(), texts::kUndoCaption, texts::kUndoWhat},
      {sbtRefazer, mnuRefazer, undo_.NextRedo(), texts::kRedoCaption, texts::kRedoWhat},
  };
  for (const auto& c : commands) {
    const std::string caption =
        c.step != nullptr ? CommandText(c.what, {c.step->what}) : CommandText(c.caption);
    c.item->SetCaption(caption);
    c.button->SetHint(Without(caption, '&'));
    c.button->SetEnabled(here && c.step != nullptr);
    // The menu item copies the button, and SendStep asks the button too, so one rule governs all
    // three.
    c.item->SetEnabled(c.button->Enabled());
  }
}

void TfrmPlanejEquip::ReloadAfterChange(const std::string& operator_code) {
  try {
    // The counter tells whether Locate moved. An empty code skips Locate and leaves it unchanged,
    // so the current operator's plan is read directly; if it did change, a second read is avoided.
    const uint64_t moves = operator_moves_;
    if (!operator_code.empty()) {
      cdsTempPlanOper->Locate(column::kCdOperador, platform::Variant(operator_code));
    }
    // Locate loads the plan when it moves; on the same operator it is read here.
    if (operator_moves_ == moves) cdsTempPlanOperAfterScroll(*cdsTempPlanOper);
    LoadTeamPlan(list_for_.team, list_for_.month);
  } catch (...) {
    DropViewsNotOfSelection();
    throw;
  }
}

// Sends one step and moves the history's mark only when the service accepted it. A refusal or an
// unknown outcome forgets the whole history; any other exception from the call leaves it as it
// was, so the step can be tried again.
void TfrmPlanejEquip::SendStep(bool undo) {
  // The commands may have been set some time ago, so their state is worked out again before the
  // button is asked.
  AtualizaJanelaPlanej();
  UpdateUndoCommands();
  if (!(undo ? sbtDesfazer : sbtRefazer)->Enabled()) return;  // the commands' own rule
  const UndoStep* next = undo ? undo_.NextUndo() : undo_.NextRedo();
  if (next == nullptr) return;
  // A copy, since Clear below destroys the history's own step while its text and operator code are
  // still needed.
  const UndoStep step = *next;
  const platform::ChangePacket joined = JoinDeltas(step.deltas);
  try {
    framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
    Service().SetPlanOper(platform::Variant(undo ? InverseDelta(joined) : joined));
  } catch (const framework::EServiceFailure& e) {
    // The plan is no longer what the history holds: none of it can be sent again.
    undo_.Clear();
    const std::string message =
        CommandText(undo ? texts::kUndoRefused : texts::kRedoRefused, {step.what, e.what()});
    // A failed reload is held back so that the planner first sees why the step was refused; it is
    // rethrown after the message.
    std::exception_ptr reload_failure;
    try {
      ReloadAfterChange(step.operator_code);
    } catch (...) {
      reload_failure = std::current_exception();
    }
    UpdateUndoCommands();
    platform::Application->Dialogs().ShowMessage(platform::MessageKind::Error, message);
    if (reload_failure) std::rethrow_exception(reload_failure);
    return;
  } catch (const platform::Exception& e) {
    if (std::string_view(e.what()) == protocol::kOutcomeUnknownMessage) {
      // The service may or may not have applied the step, so neither position of the mark is known
      // to be right.
      undo_.Clear();
      try {
        ReloadAfterChange(step.operator_code);
      } catch (...) {
        // The message asks the planner to read the plan again.
      }
      UpdateUndoCommands();
    }
    throw;
  }
  // Moved before the reload: the change is already accepted, and a failed reload must not leave
  // the same step next in line.
  if (undo) {
    undo_.Undone();
  } else {
    undo_.Redone();
  }
  try {
    ReloadAfterChange(step.operator_code);
  } catch (...) {
    UpdateUndoCommands();
    throw;
  }
  UpdateUndoCommands();
}

void TfrmPlanejEquip::sbtDesfazerClick(TObject& /*Sender*/) { SendStep(true); }

void TfrmPlanejEquip::sbtRefazerClick(TObject& /*Sender*/) { SendStep(false); }

}  // namespace screen
