// "Ausências do operador": the selected operator's absences of the month, read-only.
#include <memory>

#include "client/planning_client.h"
#include "platform/core/format.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "screen/command_texts.h"
#include "screen/frm_planej_equip.h"

namespace screen {

namespace {

std::string DayText(const platform::Variant& v) {
  if (v.IsNull()) return {};
  return platform::FormatDateTime("dd/mm/yyyy", v.AsDateTime());
}

}  // namespace

void TfrmPlanejEquip::sbtAusenciasClick(platform::TObject& /*Sender*/) {
  platform::DialogService& dialogs = platform::Application->Dialogs();
  if (!TeamLoaded() || cdsTempPlanOperCDOPERADOR->IsNull()) {
    dialogs.ShowMessage(platform::MessageKind::Information,
                        CommandText(texts::kAbsencesNoOperator));
    return;
  }
  const platform::TDateTime month = DataPlanej();
  const std::string op = cdsTempPlanOperCDOPERADOR->AsString();
  const std::string name = cdsTempPlanOperNMOPERADOR->AsString();
  const std::string hours = cdsTempPlanOperHORAS->DisplayText();
  auto absences = std::make_unique<platform::TClientDataSet>(this);
  Service().GetAusenciaOper(op, month, *absences);
  platform::TableRequest request;
  request.title = CommandText(texts::kAbsencesTitle, {name, MonthText(month), hours});
  request.empty_message = CommandText(texts::kAbsencesNone, {name, MonthText(month)});
  request.columns = {CommandText(texts::kAbsencesFirst), CommandText(texts::kAbsencesLast),
                     CommandText(texts::kAbsencesKind), CommandText(texts::kAbsencesHours)};
  const platform::DataPacket packet = absences->Data().AsDataPacket();
  for (const platform::Row& r : packet.rows) {
    request.rows.push_back({DayText(r[0]), DayText(r[1]),
                            r[3].IsNull() ? r[2].AsString() : r[3].AsString(),
                            r[4].IsNull() ? CommandText(texts::kAbsencesWholeDay)
                                          : platform::FloatToStr(r[4].AsDouble())});
  }
  dialogs.ShowTable(request);
}

}  // namespace screen
