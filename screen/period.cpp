// Period selection and the planning window: activation, the month and year selectors,
// the planning date every service call carries, and HabilitaPlanej.
#include <array>
#include <string>

#include "client/planning_client.h"
#include "framework/mko/showavi.h"
#include "planning/planning_date.h"
#include "platform/core/format.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/combobox.h"
#include "platform/ui/edit.h"
#include "platform/ui/keys.h"
#include "platform/ui/spinedit.h"
#include "screen/command_texts.h"
#include "screen/frm_planej_equip.h"
#include "screen/globals.h"

namespace screen {

using platform::TDataSet;
using platform::TField;
using platform::TObject;

namespace {

// The message keys of the month names, in calendar order; they are also the values of
// MES.
constexpr std::array<const char*, 12> kMonthKeys{"01", "02", "03", "04", "05", "06",
                                                 "07", "08", "09", "10", "11", "12"};

constexpr char32_t kTabCharacter = 9;

}  // namespace

platform::TDateTime TfrmPlanejEquip::DataPlanej() const {
  return planning::PlanningDate(cdsDataANO->AsInteger(), cdsDataMES->AsInteger());
}

void TfrmPlanejEquip::FormActivate(TObject& /*Sender*/) {
  // A line begun before the screen lost the focus is filed under the operator and the
  // month it was begun with: settle it before the period is reset. A refused post
  // stops here and leaves the line, and the period it belongs to, as they were.
  SettlePlanLine();

  framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
  try {
    Service().GetDataAtual(*cdsData);
    Service().GetDiasUteis(DataPlanej(), *cdsDiasUteis);
  } catch (...) {
    // The period record may have been read anew before the failure: plans of the month
    // chosen before are no longer of the month a save would file them under.
    DropViewsNotOfSelection();
    throw;
  }
  wait.Close();

  cbbMes->SetText(msgPadrao->Msg(cdsDataMES->AsString()));
  speAno->SetText(cdsDataANO->AsString());
  edtCdEquip->SetFocus();
  AtualizaJanelaPlanej();
  cdsPlanOperCDARVPROCESS->SetTag(1);
}

void TfrmPlanejEquip::FormCloseQuery(TObject& /*Sender*/, bool& /*CanClose*/) {
  // Closing never drops a typed line without a word: it is saved, or the close stops.
  SettlePlanLine();
  // A change the service refused earlier waits in the log for the next change; closing
  // is the last chance to send it.
  if (cdsPlanOper->Active() && cdsPlanOper->State() == platform::dsBrowse &&
      cdsPlanOper->ChangeCount() > 0) {
    cdsPlanOperAfterPost(*cdsPlanOper);
  }
}

void TfrmPlanejEquip::cbbMesChange(TObject& /*Sender*/) {
  cdsData->Edit();
  // Through the message table, never the list position: the names are compared
  // exactly as the table stores them.
  const std::string chosen = cbbMes->Text();
  for (const char* key : kMonthKeys) {
    if (chosen == msgPadrao->Msg(key)) {
      cdsDataMES->SetAsString(key);
      break;
    }
  }
  cdsData->Post();
}

void TfrmPlanejEquip::speAnoChange(TObject& /*Sender*/) {
  cdsData->Edit();
  cdsDataANO->SetAsString(speAno->Text());
}

void TfrmPlanejEquip::cbbMesKeyDown(TObject& /*Sender*/, uint16_t& Key,
                                    platform::TShiftState /*Shift*/) {
  if (Key == platform::VK_DELETE) Key = 0;
}

void TfrmPlanejEquip::cbbMesKeyPress(TObject& /*Sender*/, char32_t& Key) { Key = 0; }

void TfrmPlanejEquip::speAnoKeyDown(TObject& /*Sender*/, uint16_t& Key,
                                    platform::TShiftState /*Shift*/) {
  if (Key == platform::VK_DELETE) Key = 0;
}

void TfrmPlanejEquip::speAnoKeyPress(TObject& /*Sender*/, char32_t& Key) {
  if (Key != kTabCharacter) Key = 0;
}

void TfrmPlanejEquip::AtualizaJanelaPlanej() {
  boHabPlanej = HabilitaPlanej();
  MostraAviso();
}

void TfrmPlanejEquip::MostraAviso() {
  std::string note;
  if (!boHabPlanej && cdsData->Active() && !cdsData->IsEmpty()) {
    note = CommandText(texts::kWindowClosed,
                       {platform::FormatDateTime("DD/MM/YYYY", cdsDataDATA->AsDateTime())});
  } else if (cdsPlanOper->State() == platform::dsInsert &&
             dbgPlanOper->SelectedField() == cdsPlanOperCDARVPROCESS) {
    // Enter does nothing in the process column; the planner learns where it saves.
    note = CommandText(texts::kNewLineHint);
  }
  if (lblJanelaPlanej->Caption() != note) lblJanelaPlanej->SetCaption(note);
}

bool TfrmPlanejEquip::HabilitaPlanej() {
  const platform::TFormatSettings& locale = platform::DefaultFormatSettings();
  const std::string service_month = platform::FormatDateTime("MM/YYYY", cdsDataDATA->AsDateTime());
  const std::string chosen_month =
      cdsDataMES->AsString() + locale.DateSeparator + cdsDataANO->AsString();
  if (service_month != chosen_month) return false;
  cdsDiasUteis->SetFiltered(false);
  cdsDiasUteis->SetFilter("DTDATA = '" + cdsDataDATA->AsString() + "'");
  cdsDiasUteis->SetFiltered(true);
  return !cdsDiasUteis->IsEmpty();
}

}  // namespace screen
