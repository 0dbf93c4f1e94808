// Behaviour of the operator plan grid (process lookup, validation on leaving the
// process column, key filters, drawing of the process column) and of the operator
// list grid (no deleting with the Delete key).
#include <string>

#include "framework/mko/adoibquery.h"
#include "framework/mko/grid_text.h"
#include "framework/mko/pesquisa.h"
#include "framework/mko/text_rules.h"
#include "platform/core/format.h"
#include "platform/core/utf8.h"
#include "platform/data/dataset.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/keys.h"
#include "protocol/result_columns.h"
#include "screen/frm_planej_equip.h"
#include "screen/globals.h"

namespace screen {

using platform::TObject;

namespace {

constexpr char32_t kBackspace = 8;
constexpr char32_t kTab = 9;
constexpr char32_t kEnter = 13;
constexpr char32_t kEscape = 27;

// The largest percentage the cell takes. It bounds the value, not the characters typed.
constexpr double kPercentLimit = 9999999;

bool IsDigit(char32_t ch) { return ch >= U'0' && ch <= U'9'; }

// Whether `ch` may be typed into the percentage cell that holds `cell`. The decimal
// separator is the locale's (the comma under pt-BR): the cell's text is read under
// the locale, so a separator it would not read could only produce a conversion error.
bool PercentKeyAccepted(char32_t ch, const std::string& cell) {
  if (ch == kBackspace || ch == kEnter || ch == kEscape) return true;
  const platform::TFormatSettings& settings = platform::DefaultFormatSettings();
  std::string typed;
  platform::AppendUtf8(typed, ch);
  const bool separator = !settings.DecimalSeparator.empty() && typed == settings.DecimalSeparator;
  if (!separator && !IsDigit(ch)) return false;
  if (separator && cell.find(settings.DecimalSeparator) != std::string::npos) return false;
  // A candidate that is no number (a lone separator in an empty cell) is refused like
  // any other key: a key filter has no message for the planner.
  const std::optional<double> value = platform::TryStrToFloat(cell + typed, settings);
  if (!value) return false;
  return separator ? *value < kPercentLimit : *value <= kPercentLimit;
}

bool ProcessKeyAccepted(char32_t ch) {
  return ch == kBackspace || ch == kTab || ch == kEscape || IsDigit(ch);
}

}  // namespace

platform::TColumn& TfrmPlanejEquip::ProcessColumn() const {
  return dbgPlanOper->Columns()[framework::IndiceCol(*dbgPlanOper, "CDARVPROCESS")];
}

void TfrmPlanejEquip::dbgPlanOperColEnter(TObject& /*Sender*/) {
  MostraAviso();
  const bool in_process = dbgPlanOper->SelectedField() == cdsPlanOperCDARVPROCESS;
  const platform::TDataSetState state = cdsPlanOper->State();
  if (in_process &&
      (state == platform::dsInsert || (state == platform::dsBrowse && !HabilitaBotoes()))) {
    cdsPlanOperCDARVPROCESS->SetReadOnly(false);
    ProcessColumn().SetButtonStyle(platform::TColumnButtonStyle::cbsEllipsis);
    return;
  }
  if (in_process) cdsPlanOperCDARVPROCESS->SetReadOnly(true);
  ProcessColumn().SetButtonStyle(platform::TColumnButtonStyle::cbsNone);
}

void TfrmPlanejEquip::dbgPlanOperColExit(TObject& /*Sender*/) {
  if (dbgPlanOper->SelectedField() == cdsPlanOperCDARVPROCESS &&
      cdsPlanOper->State() == platform::dsInsert) {
    Vd_Processo(false);
  }
}

void TfrmPlanejEquip::dbgPlanOperEditButtonClick(TObject& /*Sender*/) {
  const platform::TDataSetState state = cdsPlanOper->State();
  if (state != platform::dsEdit && state != platform::dsInsert) cdsPlanOper->Edit();
  // Reopened so that the list shows what the database holds now.
  if (dbgPlanOper->SelectedField() == cdsPlanOperCDARVPROCESS) {
    qryProcesso->Close();
    qryProcesso->Open();
  }
  const std::string caption = msgPadrao->Msg("PROCESSO") + "|" + msgPadrao->Msg("N_PROC_CAD");
  if (!framework::Pesquisar_Plus(dtsProcesso, caption, false, true)) return;
  cdsPlanOperCDPROCESSO->SetAsString(qryProcessoCDPROCESSO->AsString());
  cdsPlanOperNMPROCESSO->SetAsString(qryProcessoNMPROCESSO->AsString());
  cdsPlanOperCDARVPROCESS->SetAsString(qryProcessoCDARVPROCESS->AsString());
  // Leaving the process column validates the chosen process at once while inserting.
  cdsPlanOperVRPERCTEMPOEST->FocusControl();
}

void TfrmPlanejEquip::dbgPlanOperKeyPress(TObject& /*Sender*/, char32_t& Key) {
  const platform::TField* field = dbgPlanOper->SelectedField();
  bool accepted = true;
  if (field == cdsPlanOperVRPERCTEMPOEST) {
    accepted = PercentKeyAccepted(Key, framework::GridText(*dbgPlanOper, "VRPERCTEMPOEST", true));
  } else if (field == cdsPlanOperCDARVPROCESS) {
    accepted = ProcessKeyAccepted(Key);
  }
  if (!accepted) Key = 0;
}

void TfrmPlanejEquip::dbgPlanOperDeleteQuery(TObject& /*Sender*/, bool& Allowed) {
  // The question comes only before a delete that will happen: not on the free-time line
  // nor in a month outside the planning window, which cdsPlanOperBeforeDelete refuses.
  if (cdsPlanOper->State() != platform::dsBrowse) return;
  if (!boHabPlanej || cdsPlanOperCDPROCESSO->AsString() == protocol::kPlaceholderCode) {
    Allowed = false;
  }
}

void TfrmPlanejEquip::dbgTempPlanOperKeyDown(TObject& /*Sender*/, uint16_t& Key,
                                             platform::TShiftState Shift) {
  // With or without Ctrl: the operator list never deletes an operator.
  if (Key == platform::VK_DELETE) Key = 0;
  // Enter on an operator shows its absences of the month.
  if (Key == platform::VK_RETURN && Shift.Empty() && TeamLoaded()) {
    Key = 0;
    sbtAusenciasClick(*this);
  }
}

void TfrmPlanejEquip::dbgPlanOperDrawColumnCell(TObject& /*Sender*/, const platform::TRect& Rect,
                                                int DataCol, platform::TColumn& /*Column*/,
                                                platform::TGridDrawState State) {
  if (DataCol != framework::IndiceCol(*dbgPlanOper, "CDARVPROCESS")) return;
  const bool placeholder = cdsPlanOperCDPROCESSO->AsString() == protocol::kPlaceholderCode;
  platform::TCanvas& canvas = dbgPlanOper->Canvas();
  std::string text;
  if (!cdsPlanOperCDARVPROCESS->IsNull() || placeholder) {
    if (cdsPlanOper->State() == platform::dsBrowse && dbgPlanOper->EditorMode() && State.Selected) {
      text = cdsPlanOperCDARVPROCESS->DisplayText();
    } else if (!framework::EmptyString(cdsPlanOperCDARVPROCESS->AsString())) {
      text = cdsPlanOperNMPROCESSO->DisplayText();
    } else if (placeholder) {
      text = cdsPlanOperNMPROCESSO->DisplayText();
    }
    // Covers the tree code the default drawing put there.
    canvas.FillRect(Rect);
  }
  if (framework::EmptyString(cdsPlanOperNMPROCESSO->AsString())) return;
  canvas.TextRect(Rect, Rect.Left + 3, Rect.Top + 3, text);
}

}  // namespace screen
