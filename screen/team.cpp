// Team selection on the filter panel: the team code's validation against EQUIPETRAB,
// the search list, and the emptying of the loaded plans when the panel is entered.
#include <cstdint>
#include <exception>
#include <string>

#include "framework/mko/adoibquery.h"
#include "framework/mko/mens_erro.h"
#include "framework/mko/text_rules.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/ui/application.h"
#include "platform/ui/edit.h"
#include "platform/ui/keys.h"
#include "platform/ui/pagecontrol.h"
#include "screen/frm_planej_equip.h"

namespace screen {

using platform::TDataSet;
using platform::TField;
using platform::TObject;

namespace {

// The width of CDEQUIPETRAB: codes are stored and looked up right-aligned in it.
constexpr int kTeamCodeWidth = 10;

bool Editing(const TDataSet& dataset) {
  return dataset.State() == platform::dsEdit || dataset.State() == platform::dsInsert;
}

}  // namespace

void TfrmPlanejEquip::panFiltroEnter(TObject& /*Sender*/) {
  // A line still being changed is settled while its operator and month are still
  // loaded. A refused post that took the planner back to the line (the validations
  // focus the field at fault) ends the entry: the line and the plans stay as they are.
  // Otherwise the refused line must not stay pending: saved later, it would take the
  // team or month chosen here.
  std::exception_ptr refused;
  try {
    SettlePlanLine();
  } catch (...) {
    if (!panFiltro->Contains(ActiveControl())) throw;
    refused = std::current_exception();
    if (Editing(*cdsPlanOper)) cdsPlanOper->Cancel();
  }

  if (pgcPadrao->ActivePage() == tshPadrao && cdsPlanEquip->Active()) {
    cdsPlanEquip->EmptyDataSet();
  }
  if (cdsTempPlanOper->Active()) cdsTempPlanOper->EmptyDataSet();
  if (cdsPlanOper->Active()) cdsPlanOper->EmptyDataSet();
  pgcPadrao->SetActivePage(tshPlanOper);
  tshPadrao->SetEnabled(false);
  EnableHistoryCommand();  // the list was emptied without a state change

  if (refused) std::rethrow_exception(refused);
}

void TfrmPlanejEquip::SettlePlanLine() {
  if (!Editing(*cdsPlanOper)) return;
  settling_plan_line_ = true;
  try {
    cdsPlanOper->CheckBrowseMode();
  } catch (...) {
    settling_plan_line_ = false;
    throw;
  }
  settling_plan_line_ = false;
}

void TfrmPlanejEquip::panFiltroExit(TObject& /*Sender*/) { Vd_CdEquipe(true); }

void TfrmPlanejEquip::edtCdEquipChange(TObject& /*Sender*/) { edtNmEquip->SetText(""); }

void TfrmPlanejEquip::edtCdEquipExit(TObject& /*Sender*/) { Vd_CdEquipe(false); }

void TfrmPlanejEquip::edtCdEquipKeyDown(TObject& /*Sender*/, uint16_t& Key,
                                        platform::TShiftState Shift) {
  if (Key != platform::VK_RETURN || !Shift.Empty()) return;
  Key = 0;
  if (dbgTempPlanOper->CanFocus()) FocusControl(dbgTempPlanOper);
}

void TfrmPlanejEquip::btnEquipTrabBeforePesq(TObject& /*Sender*/, bool& /*Continue*/) {
  // The button takes no focus. Used from the page area, it would put a new team into
  // the box while the previous team's plans stay shown, and a line saved then would be
  // filed under the new team: the search first enters the panel, which settles the
  // pending line and discards those plans. A refused move opens no list.
  if (!panFiltro->Contains(ActiveControl()) && edtCdEquip->CanFocus()) {
    edtCdEquip->SetFocus();
    if (!panFiltro->Contains(ActiveControl())) platform::Abort();
  }
  // The list is read afresh each time: teams may have been added since.
  qryEquipeTrab->Close();
  qryEquipeTrab->Open();
}

void TfrmPlanejEquip::btnEquipTrabAfterPesq(TObject& /*Sender*/) {
  edtCdEquip->SetText(qryEquipeTrabCDEQUIPETRAB->AsString());
  edtNmEquip->SetText(qryEquipeTrabNMEQUIPETRAB->AsString());
}

void TfrmPlanejEquip::Vd_CdEquipe(bool Required) {
  try {
    const bool empty = framework::EmptyString(edtCdEquip->Text());
    edtCdEquip->SetText(framework::Ajusta(edtCdEquip->Text(), kTeamCodeWidth));
    if (Required && empty) framework::MensErro(msgPadrao->Msg("EQUIP_INF"), true);
    if (empty) return;

    const std::string looked_up = edtCdEquip->Text();
    const uint64_t action = platform::CurrentUserAction();
    if (action == 0 || team_found_.action != action || team_found_.looked_up != looked_up) {
      team_found_ = {};
      qryVd_EquipeTrab->Close();
      qryVd_EquipeTrab->ParamByName("P_CDEQUIPETRAB").SetAsString(looked_up);
      qryVd_EquipeTrab->Open();
      if (qryVd_EquipeTrab->IsEmpty()) framework::MensErro(msgPadrao->Msg("EQUIP_N_CAD"), true);
      team_found_ = {action, looked_up, qryVd_EquipeTrabCDEQUIPETRAB->AsString(),
                     qryVd_EquipeTrabNMEQUIPETRAB->AsString()};
    }
    // The code first: its change clears the name, which is set after it.
    const TeamFound found = team_found_;
    edtCdEquip->SetText(found.code);
    edtNmEquip->SetText(found.name);
  } catch (...) {
    if (edtCdEquip->CanFocus()) edtCdEquip->SetFocus();
    throw;
  }
}

}  // namespace screen
