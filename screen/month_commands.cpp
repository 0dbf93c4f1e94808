// The two month commands of the toolbar and the Operação menu: "Copiar mês anterior"
// (sbtComandoA / mnuComandoA) and "Exportar" (sbtComandoB / mnuComandoB). Their
// enabling is the command pass's (browse state only).
#include <exception>
#include <filesystem>
#include <memory>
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
#include "protocol/result_columns.h"
#include "screen/command_texts.h"
#include "screen/design.h"
#include "screen/frm_planej_equip.h"
#include "screen/globals.h"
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

// The operator plan's columns in its order, as the design defines them.
std::vector<platform::FieldDef> PlanOperFields() {
  std::vector<platform::FieldDef> fields;
  for (const design::FieldSpec& f : design::Fields()) {
    if (f.dataset != "cdsPlanOper") continue;
    const int size = f.type != platform::FieldType::String ? 0
                     : f.size > 0                          ? f.size
                                                           : design::kDefaultStringSize;
    fields.push_back({std::string(f.column), f.type, size});
  }
  return fields;
}

std::string TextOf(const platform::Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }
double NumberOf(const platform::Variant& v) { return v.IsNull() ? 0.0 : v.AsDouble(); }

bool EndsWithCsv(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".csv";
}

// A process tree code as the screen shows it, with its picture.
std::string ShowTreeCode(const std::string& code) {
  if (code.empty()) return code;
  return platform::FormatMaskText(
      framework::DBPict(static_cast<framework::TPictType>(design::kProcessTreePicture)), code);
}

std::string Lines(size_t n) { return CountText(n, texts::kLine, texts::kLines); }
std::string Operators(size_t n) { return CountText(n, texts::kOperator, texts::kOperators); }

}  // namespace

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

std::string TfrmPlanejEquip::MonthText(TDateTime month) const {
  int y = 0, m = 0, d = 0;
  platform::DecodeDate(month, y, m, d);
  char key[3] = {static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10), 0};
  return msgPadrao->Msg(key) + "/" + std::to_string(y);
}

bool TfrmPlanejEquip::TeamLoaded() const {
  return cdsTempPlanOper->Active() && !cdsTempPlanOper->IsEmpty();
}

std::vector<MatrixOperator> TfrmPlanejEquip::LoadTeamMatrix(TDateTime month) {
  auto matrix = std::make_unique<platform::TClientDataSet>(this);
  Service().GetPlanEquipOper(edtCdEquip->Text(), month, *matrix);
  return ReadTeamMatrix(matrix->Data().AsDataPacket());
}

void TfrmPlanejEquip::sbtComandoAClick(TObject& /*Sender*/) {
  if (!TeamLoaded()) {
    Inform(CommandText(texts::kCopyNoTeam));
    return;
  }
  // A line still being typed belongs to the month as it is; the command runs in browse
  // state only, so this is a guard for callers other than the toolbar.
  if (cdsPlanOper->State() == platform::dsEdit || cdsPlanOper->State() == platform::dsInsert) {
    platform::Abort();
  }
  const TDateTime month = DataPlanej();
  AtualizaJanelaPlanej();
  if (!boHabPlanej) {
    Inform(CommandText(texts::kCopyOutsideWindow, {MonthText(month)}));
    return;
  }
  const TDateTime previous = planning::PlanningDateOf(month - 1);
  const std::string to = MonthText(month), from = MonthText(previous);

  std::vector<MatrixOperator> before, now;
  std::unordered_set<std::string> deepest;
  {
    framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCopia);
    before = LoadTeamMatrix(previous);
    now = LoadTeamMatrix(month);
    // The processes a line may have now: those of the deepest level, as the process
    // search list offers them.
    qryProcesso->Close();
    qryProcesso->Open();
    platform::TClientDataSet& rows = *qryProcesso->Query();
    for (rows.First(); !rows.Eof(); rows.Next()) deepest.insert(qryProcessoCDPROCESSO->AsString());
    qryProcesso->Close();
  }
  const CopyPlan plan = PlanMonthCopy(
      before, now, [&](const std::string& process) { return deepest.count(process) > 0; });

  std::string left_out;
  if (!plan.skipped.empty() || !plan.skipped_lines.empty()) {
    left_out = "\n\n" + CommandText(texts::kCopyLeftOut);
    for (const SkippedOperator& s : plan.skipped) {
      switch (s.reason) {
        case CopySkip::AlreadyPlanned:
          left_out += "\n" + CommandText(texts::kCopyAlreadyPlanned, {s.name, to});
          break;
        case CopySkip::NothingLastMonth:
          left_out += "\n" + CommandText(texts::kCopyNothingLastMonth, {s.name, from});
          break;
        case CopySkip::NoDeepestProcess:
          left_out += "\n" + CommandText(texts::kCopyNoDeepestLine, {s.name, from});
          break;
      }
    }
    for (const SkippedLine& s : plan.skipped_lines) {
      left_out += "\n" + CommandText(texts::kCopyLineNotDeepest,
                                     {s.operator_name, ShowTreeCode(s.line.tree_code),
                                      s.line.process_name});
    }
  }
  if (plan.copies.empty()) {
    Inform(CommandText(texts::kCopyNothing, {from, to}) + left_out);
    return;
  }
  const std::string preview = CommandText(texts::kCopyPreview, {from, to, Lines(plan.LineCount()),
                                                                Operators(plan.copies.size())}) +
                              left_out + "\n\n" + CommandText(texts::kCopyAsk);
  if (!Dialogs().Confirm(preview)) return;

  // One call per operator: the service judges each operator-month on its own, so one
  // refusal leaves the others copied.
  const std::vector<platform::FieldDef> fields = PlanOperFields();
  const std::string team = edtCdEquip->Text();
  size_t copied_lines = 0, copied_operators = 0;
  std::string refused, interrupted;
  {
    framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCopia);
    for (const MatrixOperator& op : plan.copies) {
      try {
        Service().SetPlanOper(platform::Variant(CopyDelta(op, team, month, fields)));
        copied_lines += op.lines.size();
        ++copied_operators;
      } catch (const framework::EServiceFailure& e) {
        refused += "\n- " + op.name + ": " + e.what();
      } catch (const platform::Exception& e) {
        // The service cannot be reached: the operators after this one are not tried.
        interrupted = CommandText(texts::kCopyInterrupted, {op.name, e.what()});
        break;
      }
    }
  }

  // The views show what the service holds now; the summary comes after them, and a
  // failed reload reaches the error display after the summary.
  std::exception_ptr reload_failure;
  try {
    cdsTempPlanOperAfterScroll(*cdsTempPlanOper);
    LoadTeamPlan(team, month);
  } catch (...) {
    DropViewsNotOfSelection();
    reload_failure = std::current_exception();
  }
  std::string summary =
      copied_lines > 0
          ? CommandText(texts::kCopyDone, {to, Lines(copied_lines), Operators(copied_operators)})
          : CommandText(texts::kCopyNone, {to});
  if (!refused.empty()) summary += "\n\n" + CommandText(texts::kCopyRefused) + refused;
  if (!interrupted.empty()) summary += "\n\n" + interrupted;
  Inform(summary);
  if (reload_failure) std::rethrow_exception(reload_failure);
}

void TfrmPlanejEquip::sbtComandoBClick(TObject& /*Sender*/) {
  if (!TeamLoaded()) {
    Inform(CommandText(texts::kExportNoTeam));
    return;
  }
  const TDateTime month = DataPlanej();
  int year = 0, mon = 0, day = 0;
  platform::DecodeDate(month, year, mon, day);
  const std::string team = edtCdEquip->Text();

  platform::SaveFileRequest request;
  request.title = CommandText(texts::kExportDialogTitle);
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d", year, mon);
  std::string suggested = CommandText(texts::kExportFileName, {team, stamp});
  for (char& c : suggested) {
    if (c == '/' || c == '\\' || c == ' ') c = '_';
  }
  request.suggested_name = suggested;
  request.filters = {{CommandText(texts::kExportFilterXlsx), "*.xlsx"},
                     {CommandText(texts::kExportFilterCsv), "*.csv"}};
  request.default_suffix = "xlsx";
  const std::optional<std::string> chosen = Dialogs().SaveFileName(request);
  if (!chosen || chosen->empty()) return;
  // The place is the planner's; only a missing suffix is completed, as the dialog does.
  std::filesystem::path path(*chosen);
  // A folder's path would otherwise become a hidden ".xlsx" inside it.
  if (!platform::sheet::NamesAFile(path)) {
    Dialogs().ShowMessage(platform::MessageKind::Error, CommandText(texts::kExportNotAFile));
    return;
  }
  if (!path.has_extension()) path += ".xlsx";

  MonthExport data;
  data.team_code = team;
  data.team_name = edtNmEquip->Text();
  data.month = MonthText(month);
  data.show_tree_code = ShowTreeCode;
  {
    framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
    data.matrix = LoadTeamMatrix(month);
    auto plan = std::make_unique<platform::TClientDataSet>(this);
    Service().GetPlanEquip(team, month, *plan);
    const platform::Variant packet = plan->Data();  // holds the rows read below
    const platform::DataPacket& p = packet.AsDataPacket();
    namespace column = protocol::column;
    const size_t code = AnswerColumn(p, column::kCdProcesso),
                 name = AnswerColumn(p, column::kNmProcesso),
                 est = AnswerColumn(p, column::kEstimado),
                 real = AnswerColumn(p, column::kRealizado);
    for (const platform::Row& r : p.rows) {
      data.team_plan.push_back(
          {TextOf(r[code]), TextOf(r[name]), NumberOf(r[est]), NumberOf(r[real])});
    }
  }
  // The operator's sheet is the plan the grid shows; a plan emptied after a failed load
  // is no plan of that operator, and is not written as one.
  if (cdsPlanOper->Active() && !cdsPlanOper->IsEmpty()) {
    data.operator_name = cdsTempPlanOperNMOPERADOR->AsString();
    data.operator_hours = cdsTempPlanOperHORAS->AsFloat();
    const platform::Variant packet = cdsPlanOper->Data();
    const platform::DataPacket& p = packet.AsDataPacket();
    namespace column = protocol::column;
    const size_t tree = AnswerColumn(p, column::kCdArvProcess),
                 name = AnswerColumn(p, column::kNmProcesso),
                 percent = AnswerColumn(p, column::kVrPercTempoEst);
    for (const platform::Row& r : p.rows) {
      data.operator_plan.push_back(
          {ShowTreeCode(TextOf(r[tree])), TextOf(r[name]), NumberOf(r[percent])});
    }
  }

  try {
    if (EndsWithCsv(path)) {
      platform::sheet::SaveCsv(TeamMatrixSheet(data),
                               platform::sheet::CsvSeparators::ForDecimal(
                                   platform::DefaultFormatSettings().DecimalSeparator),
                               path);
    } else {
      platform::sheet::SaveXlsx(MonthWorkbook(data), path);
    }
  } catch (const platform::Exception& e) {
    Dialogs().ShowMessage(platform::MessageKind::Error,
                          CommandText(texts::kExportFailed, {path.string(), e.what()}));
    return;
  }
  Inform(CommandText(texts::kExportDone, {data.month, path.filename().string()}));
}

}  // namespace screen
