// The two month commands of the toolbar and the Operação menu: "Copiar mês anterior"
// (sbtComandoA / mnuComandoA) and "Exportar" (sbtComandoB / mnuComandoB). Their
// enabling is the command pass's (browse state only).
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_set>

#include "client/planning_client.h"
#include "framework/mko/adoibquery.h"
#include "framework/mko/hostcfg.h"
#include "framework/mko/mko_msg.h"
#include "framework/mko/result_check.h"
#include "framework/mko/showavi.h"
#include "planning/planning_date.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/sheet/workbook.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/edit.h"
#include "platform/ui/mask.h"
#include "platform/ui/menu.h"
#include "platform/ui/speedbutton.h"
#include "platform/ui/spinedit.h"
#include "protocol/result_columns.h"
#include "screen/command_helpers.h"
#include "screen/command_texts.h"
#include "screen/design.h"
#include "screen/frm_planej_equip.h"
#include "screen/globals.h"
#include "screen/history_rows.h"
#include "screen/month_copy.h"
#include "screen/month_export.h"

namespace screen {

using platform::TDateTime;
using platform::TObject;

namespace {

platform::DialogService& Dialogs() { return platform::Application->Dialogs(); }

void Inform(const std::string& text) {
  Dialogs().ShowMessage(platform::MessageKind::Information, text);
}

// Decides between the two export formats from the name alone. Only ASCII letters are lowered, so
// the result doesn't depend on the locale: "plan.CSV" gives ".csv" and true, while "plan.csv.xlsx"
// has the extension ".xlsx" and gives false.
bool EndsWithCsv(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".csv";
}

}  // namespace

// Each text is fetched once and handed to both the button and the menu item, so the two entries of
// a command can't come to read differently.
void TfrmPlanejEquip::NameMonthCommands() {
  const std::string copy = CommandText(texts::kCopyCaption);
  const std::string export_ = CommandText(texts::kExportCaption);
  sbtComandoA->SetCaption(copy);
  sbtComandoA->SetHint(copy);
  mnuComandoA->SetCaption(copy);
  sbtComandoB->SetCaption(export_);
  sbtComandoB->SetHint(export_);
  mnuComandoB->SetCaption(export_);
}

// The month name comes from the message table under a two-digit key, so the leading zero matters:
// March 2024 has m = 3, which gives the key "03", and the result is that message followed by
// "/2024".
std::string TfrmPlanejEquip::MonthText(TDateTime month) const {
  int y = 0, m = 0, d = 0;
  platform::DecodeDate(month, y, m, d);
  char key[3] = {static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10), 0};
  return msgPadrao->Msg(key) + "/" + std::to_string(y);
}

// Active is tested first, so IsEmpty is asked only of an open dataset. Both month commands stop
// here when no team is on screen.
bool TfrmPlanejEquip::TeamLoaded() const {
  return cdsTempPlanOper->Active() && !cdsTempPlanOper->IsEmpty();
}

// Asks the service for the matrix each time instead of using what the window holds. The dataset
// lives only for this call; ReadTeamMatrix copies the rows into plain structures, so nothing
// returned refers to it. The team is whatever edtCdEquip holds at the moment of the call.
std::vector<MatrixOperator> TfrmPlanejEquip::LoadTeamMatrix(TDateTime month) {
  auto matrix = std::make_unique<platform::TClientDataSet>(this);
  Service().GetPlanEquipOper(edtCdEquip->Text(), month, *matrix);
  return ReadTeamMatrix(matrix->Data().AsDataPacket());
}

void TfrmPlanejEquip::sbtComandoAClick(TObject& /*Sender*/) { CopyMonth(false); }

void TfrmPlanejEquip::sbtCopiarOutroClick(TObject& /*Sender*/) { CopyMonth(true); }

// Rows are built from `months` in the same order, so the chosen row number is also the index of
// the month. The lowest year of speAno bounds the list: for March 2024 and a minimum of 2023 it
// runs from February 2024 back to January 2023, 14 rows.
std::optional<TDateTime> TfrmPlanejEquip::ChooseSourceMonth(TDateTime month) {
  const std::vector<TDateTime> months = SourceMonths(month, static_cast<int>(speAno->MinValue()));
  platform::SearchListRequest request;
  request.title = CommandText(texts::kCopyOtherTitle);
  request.empty_message = CommandText(texts::kCopyOtherNoMonth);
  request.columns = {CommandText(texts::kCopyOtherMonth)};
  request.rows.reserve(months.size());
  for (const TDateTime m : months) request.rows.push_back({MonthText(m)});
  const std::optional<size_t> chosen = Dialogs().SearchList(request);
  // No choice and an index outside the list both come back as nullopt, which CopyMonth takes as a
  // cancelled command.
  if (!chosen || *chosen >= months.size()) return std::nullopt;
  return months[*chosen];
}

// Both copy commands run through here and differ only in the source month and some message texts.
// The order is check, load, plan, ask, send, reload: nothing is written before the planner
// confirms, and each return above SendPerOperator leaves the service's data as it was.
void TfrmPlanejEquip::CopyMonth(bool choose_source) {
  if (!TeamLoaded()) {
    Inform(CommandText(choose_source ? texts::kCopyOtherNoTeam : texts::kCopyNoTeam));
    return;
  }
  // A line still being typed belongs to the month as it is; the command runs in browse
  // state only, so this is a guard for callers other than the toolbar.
  if (cdsPlanOper->State() == platform::dsEdit || cdsPlanOper->State() == platform::dsInsert) {
    platform::Abort();
  }
  // Read once and kept, so that the window message, the source month, the load of the target and
  // the packets sent all speak of the same month.
  const TDateTime month = DataPlanej();
  AtualizaJanelaPlanej();
  if (!boHabPlanej) {
    Inform(CommandText(choose_source ? texts::kCopyOtherOutsideWindow : texts::kCopyOutsideWindow,
                       {MonthText(month)}));
    return;
  }
  // Dates count in days, so one day before the first of a month falls in the month before: 1 March
  // 2024 minus 1 is 29 February 2024. This relies on `month` being a first day; from the 15th, the
  // subtraction would stay in the same month.
  TDateTime previous = planning::PlanningDateOf(month - 1);
  if (choose_source) {
    const std::optional<TDateTime> source = ChooseSourceMonth(month);
    if (!source) return;
    previous = *source;
  }
  const std::string to = MonthText(month), from = MonthText(previous);

  std::vector<MatrixOperator> before, now;
  std::unordered_set<std::string> deepest;
  {
    // The block limits the wait display to the loading, so it is gone before the message or the
    // question below appears.
    framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCopia);
    before = LoadTeamMatrix(previous);
    // The target month is loaded again too, so an operator who was given lines after the window
    // was filled counts as already planned.
    now = LoadTeamMatrix(month);
    deepest = DeepestProcesses();
  }
  const CopyPlan plan = PlanMonthCopy(
      before, now, [&](const std::string& process) { return deepest.count(process) > 0; });

  // Built before the test for an empty plan because both outcomes need it: with nothing to copy it
  // explains why, otherwise it goes into the preview ahead of the question.
  const std::string left_out = CopyLeftOutText(plan, from, to, ShowTreeCode);
  if (plan.copies.empty()) {
    Inform(CommandText(texts::kCopyNothing, {from, to}) + left_out);
    return;
  }
  const std::string preview = CommandText(texts::kCopyPreview, {from, to, Lines(plan.LineCount()),
                                                                Operators(plan.copies.size())}) +
                              left_out + "\n\n" + CommandText(texts::kCopyAsk);
  if (!Dialogs().Confirm(preview)) return;

  PerOperatorOutcome sent = SendPerOperator(plan.copies, month);
  // `accepted` is moved away here, so CopySummary, which gets the same object next, must keep to
  // the counts and the refusal and stop texts. Only packets the service took are recorded in the
  // step.
  RecordStep(CommandText(texts::kStepCopy, {from, to}), std::move(sent.accepted));
  const std::string summary = CopySummary(sent, to);
  // Runs after a partly or wholly refused copy as well, so the views are refreshed whatever the
  // outcome was.
  ReloadThenInform(summary);
}

std::unordered_set<std::string> TfrmPlanejEquip::DeepestProcesses() {
  // The processes a line may have now: those of the deepest level, as the process
  // search list offers them.
  std::unordered_set<std::string> deepest;
  // Closing first makes Open run the query again instead of keeping a result that was already
  // open. The query is left closed afterwards, so a caller can't count on it still being open.
  qryProcesso->Close();
  qryProcesso->Open();
  platform::TClientDataSet& rows = *qryProcesso->Query();
  for (rows.First(); !rows.Eof(); rows.Next()) deepest.insert(qryProcessoCDPROCESSO->AsString());
  qryProcesso->Close();
  return deepest;
}

// Puts together up to three parts: what was written, who was refused, and where sending stopped.
// With 2 operators written, 1 refused and no stop, the text has the done line and a list of one
// refusal; with nothing written, the first part says so instead of showing zero counts.
std::string TfrmPlanejEquip::CopySummary(const PerOperatorOutcome& sent, const std::string& to) {
  std::string summary =
      sent.lines > 0
          ? CommandText(texts::kCopyDone, {to, Lines(sent.lines), Operators(sent.operators)})
          : CommandText(texts::kCopyNone, {to});
  if (!sent.refused.empty()) {
    summary += "\n\n" + CommandText(texts::kCopyRefused);
    for (const std::string& r : sent.refused) summary += "\n- " + r;
  }
  if (!sent.stopped_at.empty()) {
    summary += "\n\n" + CommandText(texts::kCopyInterrupted, {sent.stopped_at, sent.stop_reason});
  }
  return summary;
}

// Carries on after a refusal and stops at any other platform exception. With five operators, a
// refusal of the second and a lost connection at the fourth, the first and third are written, the
// second is in `refused`, the fourth is in `stopped_at`, and the fifth is not tried.
TfrmPlanejEquip::PerOperatorOutcome TfrmPlanejEquip::SendPerOperator(
    const std::vector<MatrixOperator>& operators, TDateTime month) {
  // One call per operator: the service judges each operator-month on its own, so one
  // refusal leaves the others written.
  const std::vector<platform::FieldDef> fields = PlanOperFields();
  const std::string team = edtCdEquip->Text();
  PerOperatorOutcome out;
  {
    framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCopia);
    for (const MatrixOperator& op : operators) {
      try {
        platform::ChangePacket delta = CopyDelta(op, team, month, fields);
        Service().SetPlanOper(platform::Variant(delta));
        // Reached only when SetPlanOper has returned, so the packets and both counts cover
        // accepted operators alone. The counts are taken from `op`, which stays whole, as `delta`
        // is given up here.
        out.accepted.push_back(std::move(delta));
        out.lines += op.lines.size();
        ++out.operators;
      } catch (const framework::EServiceFailure& e) {
        out.refused.push_back(op.name + ": " + e.what());
      } catch (const platform::Exception& e) {
        // The service cannot be reached: the operators after this one are not tried.
        out.stopped_at = op.name;
        out.stop_reason = e.what();
        break;
      }
    }
  }
  return out;
}

// Holds back a reload failure until the planner has read what the command did: the exception is
// stored, the messages are shown, and only then is it thrown again. Without this, a failed reload
// would hide that lines had already been written.
void TfrmPlanejEquip::ReloadThenInform(const std::string& summary,
                                       const platform::TableRequest* table) {
  // The views show what the service holds now; the summary comes after them, and a
  // failed reload reaches the error display after the summary.
  std::exception_ptr reload_failure;
  try {
    // The scroll handler is called directly, since the cursor of the team list has not moved. If
    // it throws, LoadTeamPlan is not tried and the handler below takes over.
    cdsTempPlanOperAfterScroll(*cdsTempPlanOper);
    LoadTeamPlan(edtCdEquip->Text(), DataPlanej());
  } catch (...) {
    DropViewsNotOfSelection();
    reload_failure = std::current_exception();
  }
  Inform(summary);
  // The table is optional; CopyMonth passes none and shows only the summary.
  if (table != nullptr) Dialogs().ShowTable(*table);
  if (reload_failure) std::rethrow_exception(reload_failure);
}

// The path is asked for before anything is loaded, so a cancelled dialog costs no service call.
void TfrmPlanejEquip::sbtComandoBClick(TObject& /*Sender*/) {
  if (!TeamLoaded()) {
    Inform(CommandText(texts::kExportNoTeam));
    return;
  }
  const TDateTime month = DataPlanej();
  const std::string team = edtCdEquip->Text();
  const std::optional<std::filesystem::path> path = AskExportPath(team, month);
  if (!path) return;
  // The suffix of the final path decides the format, not the filter picked in the dialog:
  // "plan.csv" is written as CSV even if the workbook filter was selected.
  const bool csv = EndsWithCsv(*path);
  // Stands outside the try, so a failed load goes on to the caller as it is. Only platform
  // exceptions raised while building or writing the file become the export error message.
  const MonthExport data = GatherMonthExport(team, month, csv);
  try {
    if (csv) {
      // The separators follow the decimal separator of the format settings, so numbers and columns
      // in the CSV stay apart where the decimal separator is a comma.
      platform::sheet::SaveCsv(TeamMatrixSheet(data),
                               platform::sheet::CsvSeparators::ForDecimal(
                                   platform::DefaultFormatSettings().DecimalSeparator),
                               *path);
    } else {
      platform::sheet::SaveXlsx(MonthWorkbook(data), *path);
    }
  } catch (const platform::Exception& e) {
    Dialogs().ShowMessage(platform::MessageKind::Error,
                          CommandText(texts::kExportFailed, {path->string(), e.what()}));
    return;
  }
  Inform(CommandText(texts::kExportDone, {data.month, path->filename().string()}));
}

std::optional<std::filesystem::path> TfrmPlanejEquip::AskExportPath(const std::string& team,
                                                                    TDateTime month) {
  int year = 0, mon = 0, day = 0;
  platform::DecodeDate(month, year, mon, day);
  platform::SaveFileRequest request;
  request.title = CommandText(texts::kExportDialogTitle);
  char stamp[16];
  // Year first and the month padded to two digits, so suggested names for one team sort by month:
  // March 2024 becomes "2024-03".
  std::snprintf(stamp, sizeof stamp, "%04d-%02d", year, mon);
  std::string suggested = CommandText(texts::kExportFileName, {team, stamp});
  // A slash or backslash from the team code or the text would be read as a folder boundary, so
  // both become "_", as do spaces. Only the suggestion is changed; what the planner types is left
  // alone.
  for (char& c : suggested) {
    if (c == '/' || c == '\\' || c == ' ') c = '_';
  }
  request.suggested_name = suggested;
  request.filters = {{CommandText(texts::kExportFilterXlsx), "*.xlsx"},
                     {CommandText(texts::kExportFilterCsv), "*.csv"}};
  request.default_suffix = "xlsx";
  const std::optional<std::string> chosen = Dialogs().SaveFileName(request);
  if (!chosen || chosen->empty()) return std::nullopt;
  // The place is the planner's; only a missing suffix is completed, as the dialog does.
  std::filesystem::path path(*chosen);
  // A folder's path would otherwise become a hidden ".xlsx" inside it.
  if (!platform::sheet::NamesAFile(path)) {
    Dialogs().ShowMessage(platform::MessageKind::Error, CommandText(texts::kExportNotAFile));
    return std::nullopt;
  }
  // Any extension counts as present: "plan" becomes "plan.xlsx", but "plan.v2" keeps its name and,
  // not being ".csv", is written in the workbook format.
  if (!path.has_extension()) path += ".xlsx";
  return path;
}

// Mixes two sources: the matrix, team plan and history are loaded from the service, while the team
// name and the operator's plan are taken from the window. Everything is copied into MonthExport,
// so the sheets can be built without a dataset or a further call.
MonthExport TfrmPlanejEquip::GatherMonthExport(const std::string& team, TDateTime month, bool csv) {
  MonthExport data;
  data.team_code = team;
  data.team_name = edtNmEquip->Text();
  data.month = MonthText(month);
  data.show_tree_code = ShowTreeCode;
  namespace column = protocol::column;
  {
    framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
    data.matrix = LoadTeamMatrix(month);
    auto plan = std::make_unique<platform::TClientDataSet>(this);
    Service().GetPlanEquip(team, month, *plan);
    const platform::Variant packet = plan->Data();  // holds the rows read below
    const platform::DataPacket& p = packet.AsDataPacket();
    // Columns are looked up by name once, ahead of the loop, so the order in which the service
    // sends them doesn't matter.
    const size_t code = AnswerColumn(p, column::kCdProcesso),
                 name = AnswerColumn(p, column::kNmProcesso),
                 est = AnswerColumn(p, column::kEstimado),
                 real = AnswerColumn(p, column::kRealizado);
    for (const platform::Row& r : p.rows) {
      data.team_plan.push_back(
          {TextOf(r[code]), TextOf(r[name]), NumberOf(r[est]), NumberOf(r[real])});
    }
    // The CSV holds the team matrix alone.
    if (!csv) {
      History history = LoadHistory(team, "", month);
      data.history = std::move(history.entries);
      data.history_complete = history.complete;
    }
  }
  // The operator's sheet is the plan the grid shows; a plan emptied after a failed load
  // is no plan of that operator, and is not written as one.
  if (cdsPlanOper->Active() && !cdsPlanOper->IsEmpty()) {
    // Name and hours come from the current row of the team list, the lines from cdsPlanOper. The
    // two must belong to the same operator, or the sheet would put one operator's plan under
    // another's name and hours.
    data.operator_name = cdsTempPlanOperNMOPERADOR->AsString();
    data.operator_hours = cdsTempPlanOperHORAS->AsFloat();
    const platform::Variant packet = cdsPlanOper->Data();
    const platform::DataPacket& p = packet.AsDataPacket();
    const size_t tree = AnswerColumn(p, column::kCdArvProcess),
                 name = AnswerColumn(p, column::kNmProcesso),
                 percent = AnswerColumn(p, column::kVrPercTempoEst);
    for (const platform::Row& r : p.rows) {
      data.operator_plan.push_back(
          {ShowTreeCode(TextOf(r[tree])), TextOf(r[name]), NumberOf(r[percent])});
    }
  }
  return data;
}

}  // namespace screen
