// Editing rules of the operator plan: the insert, edit and post guards of cdsPlanOper,
// the delete guard, the percent budget inPercent, the validation of a row's process
// and percentage, and the read-only operator list and team plan.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "client/planning_client.h"
#include "framework/mko/adoibquery.h"
#include "framework/mko/mens_erro.h"
#include "framework/mko/showavi.h"
#include "framework/mko/text_rules.h"
#include "planning/percent.h"
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/ui/application.h"
#include "platform/ui/edit.h"
#include "protocol/result_columns.h"
#include "screen/frm_planej_equip.h"
#include "screen/globals.h"

namespace screen {

using platform::TClientDataSet;
using platform::TDataSet;
using platform::TObject;

namespace {

// The placeholder row, and the real rows, of a copy of the plan.
const std::string kPlaceholderFilter =
    std::string("CDPROCESSO ='") + protocol::kPlaceholderCode + "'";
const std::string kRealRowsFilter =
    std::string("CDPROCESSO <>'") + protocol::kPlaceholderCode + "'";

// inPercent is a 32-bit Integer; a whole-number sum outside its range (rows far above
// any month) keeps its sign and every comparison against it keeps its outcome.
int32_t ToBudget(int64_t percent) {
  return static_cast<int32_t>(std::clamp<int64_t>(percent, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

bool Editing(const TDataSet& dataset) {
  return dataset.State() == platform::dsInsert || dataset.State() == platform::dsEdit;
}

}  // namespace

void TfrmPlanejEquip::Fail(const std::string& key) {
  const std::string text = msgPadrao->Msg(key);
  framework::MensErro(text, true);
  throw platform::Exception(text);  // MensErro raises; kept for the contract of Fail
}

void TfrmPlanejEquip::FocusAfterFailure(platform::TField& field) noexcept {
  // The error under way is what the user must see; a focus that cannot move must not
  // replace it.
  try {
    field.FocusControl();
  } catch (...) {
  }
}

bool TfrmPlanejEquip::VerificaCds() {
  if (cdsPlanOper->State() != platform::dsBrowse) return true;
  cdsAuxPlanOper->SetData(cdsPlanOper->Data());
  cdsAuxPlanOper->SetFiltered(false);
  cdsAuxPlanOper->SetFilter(kPlaceholderFilter);
  cdsAuxPlanOper->SetFiltered(true);
  if (cdsAuxPlanOper->IsEmpty()) {
    inPercent = 0;
    return false;
  }
  inPercent = ToBudget(planning::WholePercent(cdsAuxPlanOperVRPERCTEMPOEST->AsFloat()));
  return true;
}

bool TfrmPlanejEquip::HabilitaBotoes() {
  if (cdsPlanOper->State() != platform::dsBrowse) return false;
  // Whether a copy of the plan filtered to its real rows would hold any, asked of the
  // plan itself: it runs on every state change, twice.
  return cdsPlanOper->AnyRowMatches(kRealRowsFilter);
}

void TfrmPlanejEquip::cdsPlanOperBeforeInsert(TDataSet& /*DataSet*/) {
  if (!boHabPlanej) platform::Abort();
  if (!VerificaCds()) platform::Abort();
}

void TfrmPlanejEquip::cdsPlanOperBeforeEdit(TDataSet& /*DataSet*/) {
  if (cdsPlanOperCDPROCESSO->AsString() == protocol::kPlaceholderCode) platform::Abort();
  if (!boHabPlanej) platform::Abort();
  VerificaCds();
  cdsAuxPlanOper->SetFiltered(false);
  cdsAuxPlanOper->First();
  // The row being edited is recognised by its position, the same in the copy and in
  // the plan; every other real row counts with its own whole-number reading.
  const int editing = cdsPlanOper->RecNo();
  std::vector<double> others;
  others.reserve(static_cast<size_t>(cdsAuxPlanOper->RecordCount()));
  for (; !cdsAuxPlanOper->Eof(); cdsAuxPlanOper->Next()) {
    if (cdsAuxPlanOper->RecNo() != editing &&
        cdsAuxPlanOperCDPROCESSO->AsString() != protocol::kPlaceholderCode)
      others.push_back(cdsAuxPlanOperVRPERCTEMPOEST->AsFloat());
  }
  inPercent = ToBudget(planning::FreePercent(others));
}

void TfrmPlanejEquip::cdsPlanOperBeforePost(TDataSet& /*DataSet*/) {
  cdsPlanOperCDOPERADOR->SetAsString(cdsTempPlanOperCDOPERADOR->AsString());
  cdsPlanOperCDEQUIPETRAB->SetAsString(edtCdEquip->Text());
  // The first day of the selected month as a date, whatever order the locale's short
  // date format puts day and month in.
  cdsPlanOperDTPLAMESEQUIPE->SetAsDateTime(DataPlanej());
  if (cdsPlanOper->State() == platform::dsInsert) Vd_Processo(true);
  Vd_Percent(true);
}

void TfrmPlanejEquip::Vd_Processo(bool Required) {
  if (!Editing(*cdsPlanOper)) return;
  try {
    const std::string tree_code = cdsPlanOperCDARVPROCESS->AsString();
    const bool empty = framework::EmptyString(tree_code);
    const platform::TDateTime date = DataPlanej();
    if (Required && empty) Fail("PROC_INF");
    qryVd_Processo->Close();
    if (empty) {
      // Opened on no code, the query yields no row and the copy below clears the
      // row's process.
      qryVd_Processo->ParamByName("P_CDARVPROCESS").Clear();
      qryVd_Processo->Open();
    } else {
      qryVd_Processo->ParamByName("P_CDARVPROCESS").SetAsString(tree_code);
      qryVd_Processo->Open();
      if (qryVd_Processo->IsEmpty()) Fail("PROC_N_CAD");
      if (cdsPlanOper->State() == platform::dsInsert) {
        // Only the rows stored on the service count: a row of this plan not yet sent
        // is not seen here.
        // Closed on every path.
        framework::ShowAviShowing wait(platform::Application->MainForm(),
                                       framework::TShowAvi::saCarga);
        Service().GetVd_PlanOper(cdsTempPlanOperCDOPERADOR->AsString(), date, tree_code,
                                 *cdsVd_PlanOper);
        wait.Close();
        if (!cdsVd_PlanOper->IsEmpty()) Fail("PROC_CAD");
      }
    }
    cdsPlanOperCDPROCESSO->SetAsString(qryVd_ProcessoCDPROCESSO->AsString());
    cdsPlanOperNMPROCESSO->SetAsString(qryVd_ProcessoNMPROCESSO->AsString());
    cdsPlanOperCDARVPROCESS->SetAsString(qryVd_ProcessoCDARVPROCESS->AsString());
  } catch (...) {
    FocusAfterFailure(*cdsPlanOperCDARVPROCESS);
    throw;
  }
}

void TfrmPlanejEquip::Vd_Percent(bool Required) {
  try {
    const bool empty = framework::EmptyString(cdsPlanOperVRPERCTEMPOEST->AsString());
    if (Required && empty) Fail("PERC_INF");
    if (!empty && Editing(*cdsPlanOper)) {
      const int64_t whole = planning::WholePercent(cdsPlanOperVRPERCTEMPOEST->AsFloat());
      if (whole > inPercent) Fail("PERC_TEMPO_MEN");
      if (whole == 0) Fail("PERC_TEMPO_ZERO");
    }
  } catch (...) {
    FocusAfterFailure(*cdsPlanOperVRPERCTEMPOEST);
    throw;
  }
}

void TfrmPlanejEquip::sbtExcluirClick(TObject& Sender) {
  if (cdsPlanOperCDPROCESSO->AsString() == protocol::kPlaceholderCode) platform::Abort();
  TfrmPadraoGrid::sbtExcluirClick(Sender);
}

void TfrmPlanejEquip::cdsPlanOperBeforeDelete(TDataSet& /*DataSet*/) {
  if (!boHabPlanej || cdsPlanOperCDPROCESSO->AsString() == protocol::kPlaceholderCode)
    platform::Abort();
}

void TfrmPlanejEquip::cdsTempPlanOperBeforeInsert(TDataSet& /*DataSet*/) { platform::Abort(); }
void TfrmPlanejEquip::cdsTempPlanOperBeforeEdit(TDataSet& /*DataSet*/) { platform::Abort(); }
void TfrmPlanejEquip::cdsPlanEquipBeforeInsert(TDataSet& /*DataSet*/) { platform::Abort(); }
void TfrmPlanejEquip::cdsPlanEquipBeforeEdit(TDataSet& /*DataSet*/) { platform::Abort(); }

}  // namespace screen
