// Display formats: hours of the team plan as hours, minutes and seconds, an operator's
// hours of the month as whole hours, and process tree codes through their picture.
// The display-text flag is ignored: editors and displays show the same text.
#include "framework/mko/hostcfg.h"
#include "planning/hours_text.h"
#include "platform/data/field.h"
#include "platform/ui/mask.h"
#include "screen/design.h"
#include "screen/frm_planej_equip.h"

namespace screen {

using platform::TField;

void TfrmPlanejEquip::cdsTempPlanOperHORASGetText(TField& Sender, std::string& Text,
                                                  bool /*DisplayText*/) {
  Text = planning::WholeHoursText(Sender.AsFloat());
}

void TfrmPlanejEquip::cdsPlanEquipESTIMADOGetText(TField& Sender, std::string& Text,
                                                  bool /*DisplayText*/) {
  Text = RealTostTime(Sender.AsFloat());
}

void TfrmPlanejEquip::cdsPlanEquipREALIZADOGetText(TField& Sender, std::string& Text,
                                                   bool /*DisplayText*/) {
  Text = RealTostTime(Sender.AsFloat());
}

void TfrmPlanejEquip::qryProcessoCDARVPROCESSGetText(TField& Sender, std::string& Text,
                                                     bool /*DisplayText*/) {
  // The plan's tree code field carries the same picture as its edit mask, so a code
  // looks the same in the search list and in the plan grid.
  Text = platform::FormatMaskText(
      framework::DBPict(static_cast<framework::TPictType>(design::kProcessTreePicture)),
      Sender.AsString());
}

std::string TfrmPlanejEquip::RealTostTime(double Hours) { return planning::HoursText(Hours); }

}  // namespace screen
