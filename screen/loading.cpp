// Plan loading and the two views: the team load on entering the page area, the
// operator's plan on every move of the operator list, the refresh, and the dataset the
// standard commands act on (dtsPadrao) following the page and grid in use.
#include <string>

#include "client/planning_client.h"
#include "framework/mko/showavi.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbtext.h"
#include "platform/ui/edit.h"
#include "platform/ui/menu.h"
#include "platform/ui/pagecontrol.h"
#include "screen/frm_planej_equip.h"
#include "screen/globals.h"

namespace screen {

using platform::TDataSet;
using platform::TField;
using platform::TObject;

namespace {

void OpenLoadingAnimation(framework::ShowAviShowing& wait) {
  wait.Open(platform::Application->MainForm(), framework::TShowAvi::saCarga);
}

// The selected operator's plan into `plan`, under a loading showing of its own that is
// closed as soon as the plan is in (the caller's next steps run without it).
void LoadOperatorPlan(client::PlanningClient& service, const std::string& operator_code,
                      platform::TDateTime date, platform::TClientDataSet& plan,
                      framework::ShowAviShowing& wait) {
  OpenLoadingAnimation(wait);
  service.GetPlanOper(operator_code, date, plan);
  wait.Close();
}

// The active control of the screen as the global sees it.
platform::TWinControl* ScreenActiveControl() {
  return frmPlanejEquip != nullptr ? frmPlanejEquip->ActiveControl() : nullptr;
}

// Puts the focus on `grid` on a failure path, when it can take it; the error under way
// is the one reported.
void FocusAfterLoadFailure(platform::TDBGrid& grid) {
  if (grid.CanFocus()) grid.SetFocus();
}

}  // namespace

void TfrmPlanejEquip::pgcPadraoEnter(TObject& /*Sender*/) {
  if (pgcPadrao->ActivePage() != tshPlanOper) return;
  // The focus is coming back to a refused plan line (panel entry settling it): the
  // team is still loaded and a load would drop the line.
  if (settling_plan_line_) return;
  framework::ShowAviShowing wait;
  // Wherever the click landed, the team load ends on the operator list.
  dbgTempPlanOper->SetFocus();
  const platform::TDateTime date = DataPlanej();
  OpenLoadingAnimation(wait);
  // A first operator's plan is loaded inside this call, by the after-scroll handler.
  Service().GetTempPlanOper(edtCdEquip->Text(), date, *cdsTempPlanOper);
  Service().GetPlanEquip(edtCdEquip->Text(), date, *cdsPlanEquip);
  wait.Close();
}

void TfrmPlanejEquip::cdsTempPlanOperAfterScroll(TDataSet& /*DataSet*/) {
  const platform::TDateTime date = DataPlanej();
  framework::ShowAviShowing wait;
  try {
    LoadOperatorPlan(Service(), cdsTempPlanOperCDOPERADOR->AsString(), date, *cdsPlanOper, wait);
    VerificaCds();
    cdsPlanOper->First();
  } catch (...) {
    FocusAfterLoadFailure(*dbgTempPlanOper);
    wait.Close();
    throw;
  }
}

void TfrmPlanejEquip::sbtVerificarClick(TObject& /*Sender*/) {
  if (ScreenActiveControl() != dbgPlanOper) return;
  const platform::TDateTime date = DataPlanej();
  framework::ShowAviShowing wait;
  try {
    LoadOperatorPlan(Service(), cdsTempPlanOperCDOPERADOR->AsString(), date, *cdsPlanOper, wait);
    cdsPlanOper->First();
    // The team plan without the animation: it is the last step of every save.
    Service().GetPlanEquip(edtCdEquip->Text(), date, *cdsPlanEquip);
  } catch (...) {
    FocusAfterLoadFailure(*dbgTempPlanOper);
    wait.Close();
    throw;
  }
}

void TfrmPlanejEquip::pgcPadraoChange(TObject& /*Sender*/) {
  // The label lets go of its field before dtsPadrao changes dataset, so it never names
  // a field of the other one.
  dbtPadrao->SetDataField("");
  const bool operator_page = pgcPadrao->ActivePage() == tshPlanOper;
  if (!operator_page) {
    dtsPadrao->SetDataSet(cdsPlanEquip);
    dbtPadrao->SetDataField("NMPROCESSO");
  } else if (ScreenActiveControl() == dbgTempPlanOper) {
    dtsPadrao->SetDataSet(cdsTempPlanOper);
    dbtPadrao->SetDataField("NMOPERADOR");
  } else {
    dtsPadrao->SetDataSet(cdsPlanOper);
    dbtPadrao->SetDataField("NMPROCESSO");
  }
  mnuPlanOper->SetChecked(operator_page);
  mnuPlanEquip->SetChecked(!operator_page);
}

void TfrmPlanejEquip::mnuPlanOperClick(TObject& Sender) {
  pgcPadrao->SetActivePage(tshPlanOper);
  pgcPadraoChange(Sender);
}

void TfrmPlanejEquip::mnuPlanEquipClick(TObject& Sender) {
  pgcPadrao->SetActivePage(tshPadrao);
  pgcPadraoChange(Sender);
}

void TfrmPlanejEquip::dbgTempPlanOperEnter(TObject& /*Sender*/) {
  dbtPadrao->SetDataSource(nullptr);
  dtsPadrao->SetDataSet(cdsTempPlanOper);
  dbtPadrao->SetDataField("NMOPERADOR");
  dbtPadrao->SetDataSource(dtsPadrao);
}

void TfrmPlanejEquip::dbgPlanOperEnter(TObject& /*Sender*/) {
  dbtPadrao->SetDataSource(nullptr);
  dtsPadrao->SetDataSet(cdsPlanOper);
  dbtPadrao->SetDataField("NMPROCESSO");
  dbtPadrao->SetDataSource(dtsPadrao);
  // As if the current column had just been entered.
  dbgPlanOperColEnter(*dbgPlanOper);
}

}  // namespace screen
