// A process of the team plan seen closer, as read-only tables: the operators behind it
// in the loaded month (who planned it, who worked on it), and its last six months.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/planning_client.h"
#include "framework/mko/showavi.h"
#include "planning/hours_text.h"
#include "planning/plan_comparison.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/speedbutton.h"
#include "protocol/result_columns.h"
#include "screen/command_helpers.h"
#include "screen/command_texts.h"
#include "screen/frm_planej_equip.h"

namespace screen {

// Two commands on the team plan's current process each answer with a table in a dialog, and the
// second adds a chart. Both take the same path: the guard here, the process code and name from the
// current row, a service call that fills a temporary dataset under the wait animation, then a pass
// over the answer's rows that turns numbers into display text. Both query the team and month held
// in team_plan_for_, not the filter panel's present selection, so the answer belongs to the plan
// that is loaded. The Enter key in the grid leads into the first command.
bool TfrmPlanejEquip::HasCurrentProcess() {
  // The grid's data source can point at another dataset, so the team plan must be the one shown
  // before its current row counts as a choice. Active is tested ahead of IsEmpty, and
  // team_plan_for_ must be set because the callers pass its team and month on.
  if (dtsPadrao->DataSet() == cdsPlanEquip && cdsPlanEquip->Active() && !cdsPlanEquip->IsEmpty() &&
      team_plan_for_.set) {
    return true;
  }
  platform::Application->Dialogs().ShowMessage(platform::MessageKind::Information,
                                               CommandText(texts::kOperatorsNoProcess));
  return false;
}

void TfrmPlanejEquip::sbtOperProcClick(platform::TObject& /*Sender*/) {
  if (!HasCurrentProcess()) return;
  const std::string process = cdsPlanEquipCDPROCESSO->AsString();
  const std::string process_name = cdsPlanEquipNMPROCESSO->AsString();
  // Held by a unique_ptr so that the dataset goes when the method ends, also when the service call
  // throws, instead of staying with the form.
  auto answer = std::make_unique<platform::TClientDataSet>(this);
  {
    // The inner block ends the wait animation before the table opens, and on a failure too.
    framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
    Service().GetPlanProcOper(team_plan_for_.team, team_plan_for_.month, process, *answer);
  }
  // The packet below is a reference, so the variant stays a named local until the last row is
  // read.
  const platform::Variant data = answer->Data();
  const platform::DataPacket& p = data.AsDataPacket();
  namespace column = protocol::column;
  // Columns are found by name once, ahead of the loop, so the code does not depend on their order
  // in the answer.
  const size_t name = AnswerColumn(p, column::kNmOperador),
               percent = AnswerColumn(p, column::kVrPercTempoEst),
               est = AnswerColumn(p, column::kEstimado), real = AnswerColumn(p, column::kRealizado);

  platform::TableRequest table;
  table.title =
      CommandText(texts::kOperatorsTitle, {process_name, MonthText(team_plan_for_.month)});
  table.empty_message = CommandText(texts::kOperatorsEmpty);
  table.columns = {CommandText(texts::kHeadingOperator), CommandText(texts::kHeadingPercent),
                   CommandText(texts::kHeadingEstimatedHours),
                   CommandText(texts::kHeadingRealizedHours),
                   CommandText(texts::kHeadingDifferenceHours)};
  // Keeps the hours as numbers, since the total row is computed from them and not from the
  // formatted cells.
  std::vector<planning::PlanHours> lines;
  lines.reserve(p.rows.size());
  for (const platform::Row& r : p.rows) {
    const planning::PlanHours h{NumberOf(r[est]), NumberOf(r[real])};
    lines.push_back(h);
    // A null percentage leaves its cell empty, which keeps it apart from a planned 0. The cells
    // must follow the order of the headings above.
    table.rows.push_back(
        {r[name].IsNull() ? std::string() : r[name].AsString(),
         r[percent].IsNull() ? std::string() : platform::FloatToStr(r[percent].AsDouble()),
         planning::HoursText(h.estimated), planning::HoursText(h.realized),
         planning::DifferenceText(planning::ComparePlan(h.estimated, h.realized, 0))});
  }
  // Without lines no total is added, so the table stays without rows and its empty message
  // applies.
  if (!lines.empty()) {
    // The process's own figures, as its row of the team plan shows them.
    table.rows.push_back({CommandText(texts::kTotal), std::string(),
                          planning::TotalEstimatedText(lines), planning::TotalRealizedText(lines),
                          planning::DifferenceText(planning::ComparePlanTotal(lines, 0))});
  }
  platform::Application->Dialogs().ShowTable(table);
}

void TfrmPlanejEquip::dbgPadraoKeyDown(platform::TObject& Sender, uint16_t& Key,
                                       platform::TShiftState Shift) {
  // Enter on a process of the team plan opens its operators; elsewhere the grid's own.
  if (Key != platform::VK_RETURN || !Shift.Empty() || dtsPadrao->DataSet() != cdsPlanEquip ||
      !sbtOperProc->Enabled()) {
    return;
  }
  // Cleared first, so the key counts as handled and the grid does not act on it as well.
  Key = 0;
  sbtOperProcClick(Sender);
}

void TfrmPlanejEquip::sbtTendProcClick(platform::TObject& /*Sender*/) {
  if (!HasCurrentProcess()) return;
  const std::string process = cdsPlanEquipCDPROCESSO->AsString();
  const std::string process_name = cdsPlanEquipNMPROCESSO->AsString();
  auto answer = std::make_unique<platform::TClientDataSet>(this);
  {
    framework::ShowAviShowing wait(platform::Application->MainForm(), framework::TShowAvi::saCarga);
    Service().GetTendPlanEquip(team_plan_for_.team, team_plan_for_.month, process, *answer);
  }
  const platform::Variant data = answer->Data();
  const platform::DataPacket& p = data.AsDataPacket();
  namespace column = protocol::column;
  const size_t month = AnswerColumn(p, column::kDtMes), est = AnswerColumn(p, column::kEstimado),
               real = AnswerColumn(p, column::kRealizado),
               partial = AnswerColumn(p, column::kFlParcial);

  platform::TableRequest table;
  table.title = CommandText(texts::kTrendTitle, {process_name, MonthText(team_plan_for_.month)});
  table.empty_message = CommandText(texts::kOperatorsEmpty);
  table.columns = {CommandText(texts::kHeadingMonth), CommandText(texts::kHeadingEstimatedHours),
                   CommandText(texts::kHeadingRealizedHours),
                   CommandText(texts::kHeadingDifferenceHours), CommandText(texts::kHeadingShare)};
  table.chart_series = {CommandText(texts::kHeadingEstimatedHours),
                        CommandText(texts::kHeadingRealizedHours)};
  // Both series must exist before the loop indexes them: 0 is estimated and 1 is realized, in the
  // order of the names above. Each answer row adds one value to both, so six months give six
  // points per series beside six table rows.
  table.chart_values.resize(2);
  table.chart_hours = true;
  for (const platform::Row& r : p.rows) {
    const double e = NumberOf(r[est]), w = NumberOf(r[real]);
    table.chart_values[0].push_back(planning::ShownHours(e));
    table.chart_values[1].push_back(planning::ShownHours(w));
    // Compared from the hours as received, not from the values prepared for the chart. The form's
    // deviation percentage goes in here, where the operators' table passes 0.
    const planning::PlanComparison c = planning::ComparePlan(e, w, deviation_percent_);
    std::string realized = planning::HoursText(w);
    // Only the text of the realized cell is marked; the chart value, difference and share remain
    // those of the hours so far. A null flag counts as a complete month.
    if (!r[partial].IsNull() && r[partial].AsString() == "S") {
      realized = CommandText(texts::kPartial, {realized});
    }
    table.rows.push_back({r[month].IsNull() ? std::string() : MonthText(r[month].AsDateTime()),
                          planning::HoursText(e), realized, planning::DifferenceText(c),
                          planning::ShareText(c)});
  }
  platform::Application->Dialogs().ShowTable(table);
}

}  // namespace screen
