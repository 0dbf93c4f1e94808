// "Histórico de alterações" (sbtHistorico / mnuHistorico): who changed the month's plan
// lines, when, and from what to what. Its enabling is the command pass's (browse state
// with a team loaded).
#include <memory>

#include "client/planning_client.h"
#include "framework/mko/hostcfg.h"
#include "framework/mko/showavi.h"
#include "platform/core/format.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edit.h"
#include "platform/ui/mask.h"
#include "platform/ui/menu.h"
#include "platform/ui/pagecontrol.h"
#include "platform/ui/speedbutton.h"
#include "screen/command_helpers.h"
#include "screen/command_texts.h"
#include "screen/design.h"
#include "screen/frm_planej_equip.h"
#include "screen/history_rows.h"

namespace screen {

using platform::TDateTime;
using platform::TObject;

namespace {

platform::DialogService& Dialogs() { return platform::Application->Dialogs(); }

}  // namespace

// The menu item copies the button's state instead of testing again, so the two commands cannot
// disagree.
void TfrmPlanejEquip::EnableHistoryCommand() {
  sbtHistorico->SetEnabled(dtsPadrao->State() == platform::dsBrowse && TeamLoaded());
  mnuHistorico->SetEnabled(sbtHistorico->Enabled());
}

History TfrmPlanejEquip::LoadHistory(const std::string& team, const std::string& operator_code,
                                     TDateTime month) {
  // One scratch dataset serves every page: ReadHistory turns a page into entries before it
  // requests the next. The unique_ptr frees it also when a request throws.
  auto page = std::make_unique<platform::TClientDataSet>(this);
  return ReadHistory([&](const std::string& after) {
    Service().GetHistPlanEquip(team, month, operator_code, "", after, *page);
    return page->Data().AsDataPacket();
  });
}

void TfrmPlanejEquip::sbtHistoricoClick(TObject& /*Sender*/) {
  // list_for_ is reset when the operator list is dropped, so its team and month are used only
  // while set.
  if (!TeamLoaded() || !list_for_.set) {
    Dialogs().ShowMessage(platform::MessageKind::Information, CommandText(texts::kHistoryNoTeam));
    return;
  }
  // The team and month the operator list shows, even while another code is being typed.
  const std::string team = list_for_.team;
  const TDateTime month = list_for_.month;
  const bool whole_team = pgcPadrao->ActivePage() == tshPadrao;
  // For the whole team the operator code is left empty; otherwise it is that of the operator
  // list's current row.
  const std::string operator_code = whole_team ? "" : cdsTempPlanOperCDOPERADOR->AsString();
  // The name box belongs to the code in the edit box, which may have changed since the load. With
  // 0000000012 loaded and 0000000034 typed, the title shows only 0000000012, not another team's
  // name beside it.
  const std::string team_name = edtNmEquip->Text().empty() || edtCdEquip->Text() != team
                                    ? team
                                    : CommandText(texts::kTeamWithName, {team, edtNmEquip->Text()});
  const std::string who = whole_team ? team_name : cdsTempPlanOperNMOPERADOR->AsString();
  const std::string month_text = MonthText(month);

  History history;
  {
    // The inner block ends the wait display before any dialog opens, and also when the loading
    // throws.
    framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
    history = LoadHistory(team, operator_code, month);
  }
  // The entries read so far are still shown after this message. At the default bound of 50 full
  // pages of 200, the number given is 10000.
  if (!history.complete) {
    Dialogs().ShowMessage(
        platform::MessageKind::Information,
        CommandText(texts::kHistoryCut, {std::to_string(history.entries.size())}));
  }

  // An empty history takes this path too: the table then has no rows and carries its empty
  // message.
  Dialogs().ShowTable(HistoryTable(who, month_text, history.entries, whole_team, ShowTreeCode,
                                   platform::DefaultFormatSettings()));
}

}  // namespace screen
