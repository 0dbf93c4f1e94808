// The bulk planning commands: "Preencher o restante" fills a plan line with what is
// still free. Every change goes through SetPlanOper as a typed line does.
#include "platform/core/exceptions.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "protocol/result_columns.h"
#include "screen/bulk.h"
#include "screen/command_texts.h"
#include "screen/frm_planej_equip.h"
#include "screen/globals.h"

namespace screen {

using platform::TObject;

namespace {

void Inform(const std::string& text) {
  platform::Application->Dialogs().ShowMessage(platform::MessageKind::Information, text);
}

}  // namespace

void TfrmPlanejEquip::sbtPreencherClick(TObject& /*Sender*/) {
  if (cdsPlanOper->State() == platform::dsEdit || cdsPlanOper->State() == platform::dsInsert) {
    platform::Abort();  // a line being typed is the planner's to finish first
  }
  if (!TeamLoaded() || !cdsPlanOper->Active() || cdsPlanOper->IsEmpty() ||
      cdsPlanOperCDPROCESSO->AsString() == protocol::kPlaceholderCode) {
    Inform(CommandText(texts::kFillNoLine));
    return;
  }
  AtualizaJanelaPlanej();
  if (!boHabPlanej) {
    Inform(CommandText(texts::kFillOutsideWindow, {MonthText(DataPlanej())}));
    return;
  }
  const std::string process = cdsPlanOperNMPROCESSO->AsString();
  const std::string who = cdsTempPlanOperNMOPERADOR->AsString();
  const double own = cdsPlanOperVRPERCTEMPOEST->AsFloat();
  // The edit's own guard computes the budget, as for a change typed by hand.
  cdsPlanOper->Edit();
  const FillDecision fill = DecideFill(own, inPercent);
  if (fill.outcome != FillOutcome::Fill) {
    cdsPlanOper->Cancel();
    Inform(fill.outcome == FillOutcome::NothingFree
               ? CommandText(texts::kFillNothingFree, {process, who})
               : CommandText(texts::kFillAlreadyAll,
                             {process, who, std::to_string(static_cast<int64_t>(fill.percent))}));
    return;
  }
  cdsPlanOperVRPERCTEMPOEST->SetAsFloat(fill.percent);
  cdsPlanOper->Post();
}

}  // namespace screen
