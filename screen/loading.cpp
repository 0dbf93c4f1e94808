// Plan loading and the two views: the team load on entering the page area, the
// operator's plan on every move of the operator list, the refresh, and the dataset the
// standard commands act on (dtsPadrao) following the page and grid in use.
#include <cstdint>
#include <string>

#include "client/planning_client.h"
#include "framework/mko/host_config.h"
#include "framework/mko/showavi.h"
#include "platform/core/exceptions.h"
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

TfrmPlanejEquip::LoadedFor TfrmPlanejEquip::Selection(bool with_operator) const {
  LoadedFor s;
  s.set = true;
  if (with_operator && cdsTempPlanOper->Active() && !cdsTempPlanOper->IsEmpty()) {
    s.who = cdsTempPlanOperCDOPERADOR->AsString();
  }
  s.team = edtCdEquip->Text();
  s.month = DataPlanej();
  return s;
}

void TfrmPlanejEquip::LoadOperatorPlan(const std::string& operator_code, platform::TDateTime date) {
  // A failed call leaves the plan, and what it was loaded for, as they were.
  Service().GetPlanOper(operator_code, date, *cdsPlanOper);
  plan_for_ = {true, operator_code, edtCdEquip->Text(), date};
}

void TfrmPlanejEquip::LoadTeamPlan(const std::string& team, platform::TDateTime date) {
  // Before the rows arrive: their marks and total are drawn under it.
  deviation_percent_ = framework::CurrentHostConfig().DeviationPercent();
  Service().GetPlanEquip(team, date, *cdsPlanEquip);
  team_plan_for_ = {true, "", team, date};
}

void TfrmPlanejEquip::DropViewsNotOfSelection(bool plan_only) noexcept {
  try {
    // A period record that makes no month matches no view.
    LoadedFor with_operator, without;
    bool known = true;
    try {
      with_operator = Selection(true);
      without = Selection(false);
    } catch (const platform::Exception&) {
      known = false;
    }
    auto drop = [known](platform::TClientDataSet& view, LoadedFor& loaded, const LoadedFor& now) {
      if (!view.Active() || (known && loaded == now)) return;
      if (view.State() == platform::dsEdit || view.State() == platform::dsInsert) view.Cancel();
      if (!view.IsEmpty()) view.EmptyDataSet();
      loaded = {};
    };
    // The plan first: its operator is read from the list as it stands.
    drop(*cdsPlanOper, plan_for_, with_operator);
    if (plan_only) return;
    drop(*cdsTempPlanOper, list_for_, without);
    drop(*cdsPlanEquip, team_plan_for_, without);
  } catch (...) {
  }
}

void TfrmPlanejEquip::pgcPadraoEnter(TObject& /*Sender*/) {
  if (pgcPadrao->ActivePage() != tshPlanOper) return;
  // The focus is coming back to a refused plan line (panel entry settling it): the
  // team is still loaded and a load would drop the line.
  if (settling_plan_line_) return;
  // Wherever the click landed, the team load ends on the operator list.
  dbgTempPlanOper->SetFocus();
  const platform::TDateTime date = DataPlanej();
  framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
  try {
    const LoadedFor team{true, "", edtCdEquip->Text(), date};
    const uint64_t moves = operator_moves_;
    try {
      // A first operator's plan is loaded inside this call, by the after-scroll handler.
      Service().GetTempPlanOper(team.team, date, *cdsTempPlanOper);
    } catch (...) {
      // A failure of that first plan comes after the list was loaded.
      if (operator_moves_ != moves) list_for_ = team;
      throw;
    }
    list_for_ = team;
    undo_.Follow(team.team, date);
    UpdateUndoCommands();
    LoadTeamPlan(team.team, date);
  } catch (...) {
    // What this load brought in stays; what is left of another team or month goes.
    DropViewsNotOfSelection();
    throw;
  }
  wait.Close();
}

void TfrmPlanejEquip::cdsTempPlanOperAfterScroll(TDataSet& /*DataSet*/) {
  ++operator_moves_;
  const platform::TDateTime date = DataPlanej();
  framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
  try {
    LoadOperatorPlan(cdsTempPlanOperCDOPERADOR->AsString(), date);
    wait.Close();
    VerificaCds();
    cdsPlanOper->First();
  } catch (...) {
    // The plan still holds the previous operator's lines: saved now, they would be
    // filed under the operator the list stands on. The list is the one that moved (or
    // the team load's new one, whose own failure handling sees to the team plan).
    DropViewsNotOfSelection(true);
    FocusAfterLoadFailure(*dbgTempPlanOper);
    wait.Close();
    throw;
  }
}

void TfrmPlanejEquip::sbtVerificarClick(TObject& /*Sender*/) {
  if (ScreenActiveControl() != dbgPlanOper) return;
  const platform::TDateTime date = DataPlanej();
  framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
  try {
    LoadOperatorPlan(cdsTempPlanOperCDOPERADOR->AsString(), date);
    wait.Close();
    cdsPlanOper->First();
    // The team plan without the animation: it is the last step of every save.
    LoadTeamPlan(edtCdEquip->Text(), date);
  } catch (...) {
    DropViewsNotOfSelection();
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
