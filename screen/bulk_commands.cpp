// The bulk planning commands: "Preencher o restante" fills a plan line with what is
// still free, "Aplicar a vários operadores" gives other operators of the team the
// current operator's lines. Every change goes through SetPlanOper as a typed line does.
#include <optional>
#include <vector>

#include "framework/mko/showavi.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "protocol/result_columns.h"
#include "screen/bulk.h"
#include "screen/command_helpers.h"
#include "screen/command_texts.h"
#include "screen/frm_planej_equip.h"
#include "screen/globals.h"

namespace screen {

using platform::TObject;

namespace {

void Inform(const std::string& text) {
  platform::Application->Dialogs().ShowMessage(platform::MessageKind::Information, text);
}

// The plan grid's real lines, as shown.
std::vector<MatrixLine> ShownLines(platform::TClientDataSet& plan) {
  std::vector<MatrixLine> lines;
  if (!plan.Active()) return lines;
  const platform::Variant packet = plan.Data();  // holds the rows read below
  const platform::DataPacket& p = packet.AsDataPacket();
  namespace column = protocol::column;
  const size_t process = PacketColumn(p, column::kCdProcesso),
               tree = PacketColumn(p, column::kCdArvProcess),
               name = PacketColumn(p, column::kNmProcesso),
               percent = PacketColumn(p, column::kVrPercTempoEst);
  for (const platform::Row& r : p.rows) {
    if (TextOf(r[process]) == protocol::kPlaceholderCode) continue;
    lines.push_back({TextOf(r[process]), TextOf(r[tree]), TextOf(r[name]), NumberOf(r[percent])});
  }
  return lines;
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

void TfrmPlanejEquip::sbtAplicarVariosClick(TObject& /*Sender*/) {
  if (!TeamLoaded()) {
    Inform(CommandText(texts::kBulkNoTeam));
    return;
  }
  if (cdsPlanOper->State() == platform::dsEdit || cdsPlanOper->State() == platform::dsInsert) {
    platform::Abort();  // a line being typed is the planner's to finish first
  }
  const platform::TDateTime month = DataPlanej();
  const std::string to = MonthText(month);
  AtualizaJanelaPlanej();
  if (!boHabPlanej) {
    Inform(CommandText(texts::kBulkOutsideWindow, {to}));
    return;
  }
  const std::string source = cdsTempPlanOperCDOPERADOR->AsString();
  const std::string source_name = cdsTempPlanOperNMOPERADOR->AsString();
  const std::vector<MatrixLine> all = ShownLines(*cdsPlanOper);
  if (all.empty()) {
    Inform(CommandText(texts::kBulkNoLines, {source_name, to}));
    return;
  }

  // What to apply: every line of the operator, or one of them.
  struct Choice {
    std::vector<MatrixLine> lines;
    std::string what, step;
  };
  std::vector<Choice> choices;
  platform::SearchListRequest request;
  request.title = CommandText(texts::kBulkChooseTitle);
  request.columns = {CommandText(texts::kBulkChooseColumn)};
  choices.push_back({all, CommandText(texts::kBulkWhatAll, {source_name}),
                     CommandText(texts::kStepBulkAll, {source_name})});
  request.rows.push_back({CommandText(texts::kBulkAllLines, {source_name, Lines(all.size())})});
  for (const MatrixLine& l : all) {
    const std::string tree = ShowTreeCode(l.tree_code), percent = platform::FloatToStr(l.percent);
    choices.push_back({{l},
                       CommandText(texts::kBulkWhatOne, {tree, l.process_name, percent}),
                       CommandText(texts::kStepBulkOne, {tree, l.process_name, percent})});
    request.rows.push_back({CommandText(texts::kBulkOneLine, {tree, l.process_name, percent})});
  }
  const std::optional<size_t> picked = platform::Application->Dialogs().SearchList(request);
  if (!picked || *picked >= choices.size()) return;
  const Choice& choice = choices[*picked];

  std::vector<MatrixOperator> team;
  {
    framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
    team = LoadTeamMatrix(month);
  }
  const BulkPlan plan = PlanApplyToMany(choice.lines, team, source);

  std::string left_out;
  if (!plan.skipped.empty() || !plan.skipped_lines.empty()) {
    left_out = "\n\n" + CommandText(texts::kCopyLeftOut);
    for (const BulkSkippedOperator& s : plan.skipped) {
      left_out += "\n" + (s.reason == BulkSkip::AlreadyPlanned
                              ? CommandText(texts::kBulkAlreadyPlanned, {s.name, to})
                              : CommandText(texts::kBulkOverHundred,
                                            {s.name, std::to_string(s.would_reach)}));
    }
    for (const SkippedLine& s : plan.skipped_lines) {
      left_out += "\n" + CommandText(texts::kBulkLinePlanned,
                                     {s.operator_name, ShowTreeCode(s.line.tree_code),
                                      s.line.process_name, to});
    }
  }
  if (plan.applies.empty()) {
    Inform(CommandText(texts::kBulkNothing, {choice.what, to}) + left_out);
    return;
  }
  const std::string preview =
      CommandText(texts::kBulkPreview,
                  {choice.what, to, Lines(plan.LineCount()), Operators(plan.applies.size())}) +
      left_out + "\n\n" + CommandText(texts::kBulkAsk);
  if (!platform::Application->Dialogs().Confirm(preview)) return;

  PerOperatorOutcome sent = SendPerOperator(plan.applies, month);
  RecordStep(CommandText(texts::kStepBulk, {choice.step, Operators(sent.operators)}),
             std::move(sent.accepted));
  std::string summary =
      sent.lines > 0
          ? CommandText(texts::kBulkDone, {to, Lines(sent.lines), Operators(sent.operators)})
          : CommandText(texts::kBulkNone, {to});
  if (!sent.refused.empty()) summary += "\n\n" + CommandText(texts::kCopyRefused) + sent.refused;
  if (!sent.stopped_at.empty()) {
    summary += "\n\n" + CommandText(texts::kBulkInterrupted, {sent.stopped_at, sent.stop_reason});
  }
  ReloadThenInform(summary);
}

}  // namespace screen
