// Sending plan changes to the planning service: after every post and every delete the
// whole change log of the operator plan goes out, is merged when the service accepts
// it, and the plans are reloaded.
#include <string_view>

#include "client/planning_client.h"
#include "framework/mko/showavi.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/ui/application.h"
#include "platform/ui/edit.h"
#include "protocol/service_answers.h"
#include "screen/frm_planej_equip.h"

namespace screen {

using platform::TDataSet;

platform::Variant TfrmPlanejEquip::SendPlanChanges() {
  platform::Variant delta = cdsPlanOper->Delta();
  try {
    Service().SetPlanOper(delta);
    return delta;
  } catch (const platform::Exception& e) {
    if (std::string_view(e.what()) != protocol::kOutcomeUnknownMessage) throw;
    cdsPlanOper->CancelUpdates();
    try {
      cdsTempPlanOperAfterScroll(*cdsTempPlanOper);
      Service().GetPlanEquip(edtCdEquip->Text(), DataPlanej(), *cdsPlanEquip);
    } catch (...) {
      // The plan stays as loaded before; the message asks the planner to read it again.
    }
    throw;
  }
}

void TfrmPlanejEquip::cdsPlanOperAfterPost(TDataSet& /*DataSet*/) {
  // A post that changed nothing leaves no entry; there is nothing to store.
  if (cdsPlanOper->ChangeCount() <= 0) return;
  // Closed after the reload, or by any failure.
  framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
  RecordSave(SendPlanChanges().AsChangePacket());
  MergeAcceptedChanges();
  sbtVerificarClick(*this);
  wait.Close();
  WarnAwayAllMonth();
}

void TfrmPlanejEquip::cdsPlanOperAfterDelete(TDataSet& /*DataSet*/) {
  framework::ShowAviShowing wait(platform::Application->MainForm(),
                                 framework::TShowAvi::saExclusao);
  try {
    // Sent whatever the log holds: a change refused earlier goes again with this one.
    RecordSave(SendPlanChanges().AsChangePacket());
  } catch (...) {
    wait.Close();
    FocusAfterFailure(*cdsPlanOperCDARVPROCESS);
    throw;
  }
  // Closed before the merge: the reload shows its own animation. A failure of the
  // reload keeps the focus where the reload's own failure handling puts it.
  wait.Close();
  MergeAcceptedChanges();
  sbtVerificarClick(*this);
}

void TfrmPlanejEquip::MergeAcceptedChanges() {
  cdsPlanOper->MergeChangeLog();
  plan_for_ = {};
}

}  // namespace screen
