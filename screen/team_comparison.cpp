// Planned against realized on the team plan page: each process's difference and share
// as calculated fields of the team plan, their mark drawn in colour, and the whole
// team's total below the grid. The figures are planning/plan_comparison's, the rule
// the month export also follows.
#include <string>
#include <vector>

#include "framework/mko/host_config.h"
#include "planning/plan_comparison.h"
#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/label.h"
#include "protocol/result_columns.h"
#include "screen/command_helpers.h"
#include "screen/command_texts.h"
#include "screen/frm_planej_equip.h"

namespace screen {

planning::PlanComparison TfrmPlanejEquip::TeamPlanComparison() const {
  return planning::ComparePlan(cdsPlanEquipESTIMADO->AsFloat(), cdsPlanEquipREALIZADO->AsFloat(),
                               deviation_percent_);
}

void TfrmPlanejEquip::cdsPlanEquipDIFERENCACalcValue(platform::TField& /*Sender*/,
                                                     platform::Variant& Value) {
  Value = platform::Variant(planning::DifferenceHours(TeamPlanComparison()));
}

void TfrmPlanejEquip::cdsPlanEquipPERCREALIZCalcValue(platform::TField& /*Sender*/,
                                                      platform::Variant& Value) {
  const planning::PlanComparison c = TeamPlanComparison();
  if (c.share) Value = platform::Variant(*c.share);
}

void TfrmPlanejEquip::cdsPlanEquipDIFERENCAGetText(platform::TField& Sender, std::string& Text,
                                                   bool /*DisplayText*/) {
  if (Sender.DataSet() && Sender.DataSet()->IsEmpty()) return;
  Text = planning::DifferenceText(TeamPlanComparison());
}

void TfrmPlanejEquip::cdsPlanEquipPERCREALIZGetText(platform::TField& Sender, std::string& Text,
                                                    bool /*DisplayText*/) {
  if (Sender.DataSet() && Sender.DataSet()->IsEmpty()) return;
  Text = planning::ShareText(TeamPlanComparison());
}

void TfrmPlanejEquip::dbgPadraoDrawColumnCell(platform::TObject& /*Sender*/,
                                              const platform::TRect& Rect, int /*DataCol*/,
                                              platform::TColumn& Column,
                                              platform::TGridDrawState /*State*/) {
  // The standard grid shows whichever view is current; only the team plan is marked.
  if (dbgPadrao->DataSet() != cdsPlanEquip) return;
  platform::TField* field = Column.Field();
  if (field != cdsPlanEquipDIFERENCA && field != cdsPlanEquipPERCREALIZ) return;
  const planning::Deviation d = TeamPlanComparison().deviation;
  if (d == planning::Deviation::Within) return;
  platform::TCanvas& canvas = dbgPadrao->Canvas();
  canvas.Font().Color = d == planning::Deviation::Over ? platform::clRed : platform::clNavy;
  canvas.FillRect(Rect);
  canvas.TextRect(Rect, Rect.Left + 3, Rect.Top + 3, field->DisplayText());
}

void TfrmPlanejEquip::dtsPlanEquipDataChange(platform::TObject& /*Sender*/,
                                             platform::TField* Field) {
  if (Field) return;  // one field of the current row: the total stays
  std::string text;
  if (cdsPlanEquip->Active() && !cdsPlanEquip->IsEmpty()) {
    const platform::Variant data = cdsPlanEquip->Data();
    const platform::DataPacket& p = data.AsDataPacket();
    size_t est = p.fields.size(), real = p.fields.size();
    for (size_t i = 0; i < p.fields.size(); ++i) {
      if (p.fields[i].name == protocol::column::kEstimado) est = i;
      if (p.fields[i].name == protocol::column::kRealizado) real = i;
    }
    if (est < p.fields.size() && real < p.fields.size()) {
      std::vector<planning::PlanHours> lines;
      lines.reserve(p.rows.size());
      for (const platform::Row& r : p.rows) lines.push_back({NumberOf(r[est]), NumberOf(r[real])});
      try {
        const planning::PlanComparison total =
            planning::ComparePlanTotal(lines, deviation_percent_);
        text = CommandText(texts::kTeamTotal,
                           {planning::TotalEstimatedText(lines), planning::TotalRealizedText(lines),
                            planning::DifferenceText(total), planning::ShareText(total)});
      } catch (const platform::EConvertError&) {
        // Hours no screen can show (written around the service): the rows say so
        // themselves; a total of them would be no figure.
      }
    }
  }
  lblTotalEquip->SetCaption(text);
}

}  // namespace screen
