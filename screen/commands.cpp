// Command enabling: one pass on every state change of dtsPadrao decides the commands,
// the process column's button and read-only switch, and the pages.
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/dbnavigator.h"
#include "platform/ui/menu.h"
#include "platform/ui/speedbutton.h"
#include "screen/frm_planej_equip.h"
#include "screen/globals.h"

namespace screen {

using platform::TObject;

void TfrmPlanejEquip::dtsPadraoStateChange(TObject& Sender) {
  // The standard pass first; its enabling of the seven commands is overwritten below.
  TfrmPadraoGrid::dtsPadraoStateChange(Sender);
  AtualizaJanelaPlanej();
  const platform::TDataSet* dataset = dtsPadrao->DataSet();
  const platform::TDataSetState state = dtsPadrao->State();
  EnableToolbarCommands(dataset, state);
  EnableMenuCommands();
  // The navigator's insert, edit and delete act only where the toolbar's would: never
  // on the operator list or the team plan, which cannot be changed.
  const bool changes = dataset == cdsPlanOper && boHabPlanej;
  dbnPadrao->SetButtonAllowed(platform::TNavigateBtn::nbInsert, changes);
  dbnPadrao->SetButtonAllowed(platform::TNavigateBtn::nbEdit, changes);
  dbnPadrao->SetButtonAllowed(platform::TNavigateBtn::nbDelete, changes);
  OpenProcessColumn();
  if (state != platform::dsInactive) FollowStateWithPages(state);
  UpdateUndoCommands();
}

void TfrmPlanejEquip::EnableToolbarCommands(const platform::TDataSet* dataset,
                                            platform::TDataSetState state) {
  const bool on_plan = dataset == cdsPlanOper;
  const bool browsing = state == platform::dsBrowse;
  const bool editing = state == platform::dsEdit || state == platform::dsInsert;
  // Left to right with short circuits: VerificaCds and HabilitaBotoes run only when
  // the parts before them hold, so the budget is never touched while a row is edited.
  sbtIncluir->SetEnabled(on_plan && !editing && VerificaCds() && boHabPlanej);
  sbtAlterar->SetEnabled(browsing && on_plan && HabilitaBotoes() && boHabPlanej);
  sbtExcluir->SetEnabled(on_plan && !editing && HabilitaBotoes() && boHabPlanej);
  sbtComandoA->SetEnabled(browsing);
  sbtComandoB->SetEnabled(browsing);
  // Fills a line of the plan, as an edit would change it.
  sbtPreencher->SetEnabled(sbtAlterar->Enabled());
  sbtCopiarOutro->SetEnabled(browsing);
  sbtAplicarVarios->SetEnabled(browsing);
  sbtAusencias->SetEnabled(browsing);
  // The operators behind the current process of the team plan.
  sbtOperProc->SetEnabled(browsing && dataset == cdsPlanEquip);
  sbtTendProc->SetEnabled(sbtOperProc->Enabled());
  sbtGravar->SetEnabled(editing);
  sbtCancelar->SetEnabled(editing);
}

void TfrmPlanejEquip::EnableMenuCommands() {
  mnuIncluir->SetEnabled(sbtIncluir->Enabled());
  mnuAlterar->SetEnabled(sbtAlterar->Enabled());
  mnuExcluir->SetEnabled(sbtExcluir->Enabled());
  mnuComandoA->SetEnabled(sbtComandoA->Enabled());
  mnuComandoB->SetEnabled(sbtComandoB->Enabled());
  EnableHistoryCommand();
  mnuPreencher->SetEnabled(sbtPreencher->Enabled());
  mnuCopiarOutro->SetEnabled(sbtCopiarOutro->Enabled());
  mnuAplicarVarios->SetEnabled(sbtAplicarVarios->Enabled());
  mnuAusencias->SetEnabled(sbtAusencias->Enabled());
  mnuOperProc->SetEnabled(sbtOperProc->Enabled());
  mnuTendProc->SetEnabled(sbtTendProc->Enabled());
  mnuGravar->SetEnabled(sbtGravar->Enabled());
  mnuCancelar->SetEnabled(sbtCancelar->Enabled());
}

void TfrmPlanejEquip::OpenProcessColumn() {
  // The process of a row can be chosen while inserting, or while the plan has no row
  // at all; never for a row that exists.
  const bool process_open = cdsPlanOper->State() == platform::dsInsert || cdsPlanOper->IsEmpty();
  ProcessColumn().SetButtonStyle(process_open ? platform::TColumnButtonStyle::cbsEllipsis
                                              : platform::TColumnButtonStyle::cbsNone);
  cdsPlanOperCDARVPROCESS->SetReadOnly(!process_open);
}

void TfrmPlanejEquip::FollowStateWithPages(platform::TDataSetState state) {
  if (state == platform::dsBrowse) {
    tshPadrao->SetEnabled(true);
  } else {
    // Keeps the planner on the operator page while a row is open.
    pgcPadrao->SetActivePage(tshPlanOper);
    tshPadrao->SetEnabled(false);
  }
  mnuPlanOper->SetEnabled(tshPlanOper->Enabled());
  mnuPlanEquip->SetEnabled(tshPadrao->Enabled());
}

}  // namespace screen
