// "Ausências do operador": the selected operator's absences of the month, read-only.
#include <map>
#include <memory>

#include "client/planning_client.h"
#include "planning/available_hours.h"
#include "platform/core/format.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "screen/command_texts.h"
#include "screen/frm_planej_equip.h"

namespace screen {

namespace {

// A null date gives an empty cell instead of being formatted as a day.
std::string DayText(const platform::Variant& v) {
  if (v.IsNull()) return {};
  return platform::FormatDateTime("dd/mm/yyyy", v.AsDateTime());
}

}  // namespace

// Lists the current operator's absences for the month and puts into the title how the available
// hours came about. The rows serve twice: as table cells, and as hours summed per kind of absence.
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
  auto absences = std::make_unique<platform::TClientDataSet>(this);
  Service().GetAusenciaOper(op, month, *absences);
  // Held by value, so the rows stay valid through the loop whatever Data() hands back.
  const platform::DataPacket packet = absences->Data().AsDataPacket();
  platform::TableRequest request;
  request.columns = {CommandText(texts::kAbsencesFirst), CommandText(texts::kAbsencesLast),
                     CommandText(texts::kAbsencesKind), CommandText(texts::kAbsencesHours)};
  // How the list's hours were reached: the working days' hours, less what each kind of
  // absence took of them (the service tells each absence's share).
  planning::MonthHours hours;
  hours.available = cdsTempPlanOperHORAS->AsFloat();
  std::map<planning::AbsenceKind, double> taken;
  for (const platform::Row& r : packet.rows) {
    // The fourth column is the preferred text for the kind, with the code in the third as the
    // fallback; null hours are shown as a whole day.
    request.rows.push_back({DayText(r[0]), DayText(r[1]),
                            r[3].IsNull() ? r[2].AsString() : r[3].AsString(),
                            r[4].IsNull() ? CommandText(texts::kAbsencesWholeDay)
                                          : platform::FloatToStr(r[4].AsDouble())});
    const planning::AbsenceKindInfo* kind = planning::FindAbsenceKind(r[2].AsString());
    // A row with an unknown kind, or without a positive share, still appears in the table but adds
    // nothing to the breakdown. Rows of one kind are added together.
    if (kind && !r[5].IsNull() && r[5].AsDouble() > 0) taken[kind->kind] += r[5].AsDouble();
  }
  // Works backwards from the available hours: with 120 available and shares of 16 and 8, absent
  // becomes 24 and scheduled 144.
  hours.scheduled = hours.available;
  for (const auto& [kind, h] : taken) {
    hours.absent_by_kind.emplace_back(kind, h);
    hours.absent += h;
    hours.scheduled += h;
  }
  std::string how = planning::AvailableHoursText(hours);
  // With no breakdown text to show, the title falls back to the hours as the operator list
  // displays them.
  if (how.empty()) how = CommandText(texts::kAbsencesFree, {cdsTempPlanOperHORAS->DisplayText()});
  request.title = CommandText(texts::kAbsencesTitle, {name, MonthText(month), how});
  request.empty_message = CommandText(texts::kAbsencesNone, {name, MonthText(month)});
  dialogs.ShowTable(request);
}

// Warns when the operator's hours are exactly zero and absences account for it. Null hours are not
// zero and end the check early.
void TfrmPlanejEquip::WarnAwayAllMonth() {
  if (!TeamLoaded() || cdsTempPlanOperHORAS->IsNull() || cdsTempPlanOperHORAS->AsFloat() != 0) {
    return;
  }
  const platform::TDateTime month = DataPlanej();
  const std::string op = cdsTempPlanOperCDOPERADOR->AsString();
  // The key joins operator and month and is stored before the service is asked, so a repeat visit
  // neither queries nor warns again, even if the first one found nothing to warn about.
  if (!warned_away_.insert(op + "|" + platform::ToIsoText(month)).second) return;
  auto absences = std::make_unique<platform::TClientDataSet>(this);
  Service().GetAusenciaOper(op, month, *absences);
  const platform::DataPacket packet = absences->Data().AsDataPacket();
  double taken = 0;
  for (const platform::Row& r : packet.rows) {
    // Every share counts here whatever its kind, since only the total matters.
    if (!r[5].IsNull()) taken += r[5].AsDouble();
  }
  // Zero hours with no share taken by absences have another cause, so this warning would be wrong.
  if (!(taken > 0)) return;
  platform::Application->Dialogs().ShowMessage(
      platform::MessageKind::Warning,
      CommandText(texts::kAbsencesAwayAllMonth,
                  {cdsTempPlanOperNMOPERADOR->AsString(), MonthText(month)}));
}

}  // namespace screen
