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
  const size_t process = AnswerColumn(p, column::kCdProcesso),
               tree = AnswerColumn(p, column::kCdArvProcess),
               name = AnswerColumn(p, column::kNmProcesso),
               percent = AnswerColumn(p, column::kVrPercTempoEst);
  for (const platform::Row& r : p.rows) {
    if (TextOf(r[process]) == protocol::kPlaceholderCode) continue;
    lines.push_back({TextOf(r[process]), TextOf(r[tree]), TextOf(r[name]), NumberOf(r[percent])});
  }
  return lines;
}

// What an apply-to-many takes: every line of the operator or one of them, in words for
// the preview and for the undo step.
struct Choice {
  std::vector<MatrixLine> lines;
  std::string what, step;
};

// The planner's pick among every line of `who` (`all`, not empty) and each of them,
// for the operators selected or the whole team; nothing when cancelled.
std::optional<Choice> ChooseWhatToApply(const std::vector<MatrixLine>& all, const std::string& who,
                                        bool to_selected) {
  std::vector<Choice> choices;
  platform::SearchListRequest request;
  request.title = CommandText(texts::kBulkChooseTitle);
  request.columns = {
      CommandText(to_selected ? texts::kBulkChooseColumnSelected : texts::kBulkChooseColumn)};
  choices.push_back(
      {all, CommandText(texts::kBulkWhatAll, {who}), CommandText(texts::kStepBulkAll, {who})});
  request.rows.push_back({CommandText(texts::kBulkAllLines, {who, Lines(all.size())})});
  for (const MatrixLine& l : all) {
    const std::string tree = ShowTreeCode(l.tree_code), percent = platform::FloatToStr(l.percent);
    choices.push_back({{l},
                       CommandText(texts::kBulkWhatOne, {tree, l.process_name, percent}),
                       CommandText(texts::kStepBulkOne, {tree, l.process_name, percent})});
    request.rows.push_back({CommandText(texts::kBulkOneLine, {tree, l.process_name, percent})});
  }
  const std::optional<size_t> picked = platform::Application->Dialogs().SearchList(request);
  if (!picked || *picked >= choices.size()) return std::nullopt;
  return choices[*picked];
}

// Who and what the plan leaves out, one entry each ("Bruno: passaria de 100% (120%)").
std::vector<std::string> LeftOut(const BulkPlan& plan, const std::string& month) {
  std::vector<std::string> out;
  out.reserve(plan.skipped.size() + plan.skipped_lines.size());
  for (const BulkSkippedOperator& s : plan.skipped) {
    out.push_back(
        s.reason == BulkSkip::AlreadyPlanned
            ? CommandText(texts::kBulkAlreadyPlanned, {s.name, month})
            : CommandText(texts::kBulkOverHundred, {s.name, std::to_string(s.would_reach)}));
  }
  for (const SkippedLine& s : plan.skipped_lines) {
    out.push_back(
        CommandText(texts::kBulkLinePlanned,
                    {s.operator_name, ShowTreeCode(s.line.tree_code), s.line.process_name, month}));
  }
  return out;
}

// A message names up to this many entries of a list; a longer list goes to a read-only
// table (scrollable, with a filter) and the message says how many there are.
constexpr size_t kEntriesInMessage = 10;

// The part of a message for `entries` under `heading_key` ("\n\nFicam de fora:\n- ...");
// `table` gets them when they are too many for the message. Empty without entries.
std::string ListPart(const std::vector<std::string>& entries, std::string_view heading_key,
                     std::string_view title_key, std::optional<platform::TableRequest>& table) {
  if (entries.empty()) return {};
  std::string heading = CommandText(heading_key);
  if (entries.size() > kEntriesInMessage) {
    if (!heading.empty() && heading.back() == ':') heading.pop_back();
    table.emplace();
    table->title = CommandText(title_key);
    table->columns = {CommandText(texts::kBulkListColumn)};
    table->rows.reserve(entries.size());
    for (const std::string& e : entries) table->rows.push_back({e});
    return "\n\n" +
           CommandText(texts::kBulkListed, {heading + ":", std::to_string(entries.size())});
  }
  std::string part = "\n\n" + heading;
  for (const std::string& e : entries) part += "\n- " + e;
  return part;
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

namespace {

// Shows what `plan` would apply of `choice` in the month `to` and what it leaves out
// (a list too long for the question first, in a table of its own), and asks; false when
// it applies nothing (said so) or the planner declines.
bool ConfirmApplyToMany(const BulkPlan& plan, const Choice& choice, const std::string& to,
                        bool to_selected) {
  std::optional<platform::TableRequest> left_out_table;
  const std::string left_out =
      ListPart(LeftOut(plan, to), texts::kCopyLeftOut, texts::kBulkLeftOutTitle, left_out_table);
  if (left_out_table) platform::Application->Dialogs().ShowTable(*left_out_table);
  if (plan.applies.empty()) {
    Inform(CommandText(to_selected ? texts::kBulkNothingSelected : texts::kBulkNothing,
                       {choice.what, to}) +
           left_out);
    return false;
  }
  const std::string preview =
      CommandText(to_selected ? texts::kBulkPreviewSelected : texts::kBulkPreview,
                  {choice.what, to, Lines(plan.LineCount()), Operators(plan.applies.size())}) +
      left_out + "\n\n" + CommandText(texts::kBulkAsk);
  return platform::Application->Dialogs().Confirm(preview);
}

}  // namespace

std::string TfrmPlanejEquip::ApplyToManySummary(const PerOperatorOutcome& sent,
                                                const std::string& to,
                                                std::optional<platform::TableRequest>& table) {
  std::string summary =
      (sent.lines > 0
           ? CommandText(texts::kBulkDone, {to, Lines(sent.lines), Operators(sent.operators)})
           : CommandText(texts::kBulkNone, {to})) +
      ListPart(sent.refused, texts::kCopyRefused, texts::kBulkRefusedTitle, table);
  if (!sent.stopped_at.empty()) {
    summary += "\n\n" + CommandText(texts::kBulkInterrupted, {sent.stopped_at, sent.stop_reason});
  }
  return summary;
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
  // The operators picked in the list besides the current one, else the whole team.
  const std::vector<std::string> chosen = ChosenOperators(
      dbgTempPlanOper->SelectedValues(cdsTempPlanOperCDOPERADOR->FieldName()), source);
  const bool to_selected = !chosen.empty();
  const std::optional<Choice> choice = ChooseWhatToApply(all, source_name, to_selected);
  if (!choice) return;
  std::vector<MatrixOperator> team;
  {
    framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
    team = LoadTeamMatrix(month);
  }
  if (to_selected) team = OnlyOperators(std::move(team), chosen);
  const BulkPlan plan = PlanApplyToMany(choice->lines, team, source);
  if (!ConfirmApplyToMany(plan, *choice, to, to_selected)) return;

  PerOperatorOutcome sent = SendPerOperator(plan.applies, month);
  RecordStep(CommandText(texts::kStepBulk, {choice->step, Operators(sent.operators)}),
             std::move(sent.accepted));
  std::optional<platform::TableRequest> refused_table;
  const std::string summary = ApplyToManySummary(sent, to, refused_table);
  ReloadThenInform(summary, refused_table ? &*refused_table : nullptr);
}

}  // namespace screen
