// Sending plan changes to the planning service: after every post and every delete the
// whole change log of the operator plan goes out, is merged when the service accepts
// it, and the plans are reloaded.
#include "framework/mko/showavi.h"
#include "platform/data/dataset.h"
#include "platform/ui/application.h"
#include "screen/frm_planej_equip.h"
#include "service/planning_client.h"

namespace screen {

using platform::TDataSet;

void TfrmPlanejEquip::cdsPlanOperAfterPost(TDataSet& /*DataSet*/) {
  // A post that changed nothing leaves no entry; there is nothing to store.
  if (cdsPlanOper->ChangeCount() <= 0) return;
  framework::ActiveShowAvi(platform::Application->MainForm(), framework::TShowAvi::saCarga);
  try {
    Service().SetPlanOper(cdsPlanOper->Delta());
    cdsPlanOper->MergeChangeLog();
    sbtVerificarClick(*this);
  } catch (...) {
    framework::DeactiveShowAvi();
    throw;
  }
  framework::DeactiveShowAvi();
}

void TfrmPlanejEquip::cdsPlanOperAfterDelete(TDataSet& /*DataSet*/) {
  // Sent whatever the log holds: a deletion refused earlier goes again with this one.
  framework::ActiveShowAvi(platform::Application->MainForm(), framework::TShowAvi::saExclusao);
  try {
    Service().SetPlanOper(cdsPlanOper->Delta());
  } catch (...) {
    framework::DeactiveShowAvi();
    FocusAfterFailure(*cdsPlanOperCDARVPROCESS);
    throw;
  }
  // Closed before the merge: the reload shows its own animation. Showings are counted,
  // so a failure from here on must not close the animation again (it would close a
  // showing that is not this handler's), and a failed reload keeps the focus where its
  // own failure handling puts it.
  framework::DeactiveShowAvi();
  cdsPlanOper->MergeChangeLog();
  sbtVerificarClick(*this);
}

}  // namespace screen
