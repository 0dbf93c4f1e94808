// Display formats of hours and process tree codes. Not built yet: the handlers leave
// the text as it comes.
#include "screen/frm_planej_equip.h"

namespace screen {

using platform::TDataSet;
using platform::TField;
using platform::TObject;

void TfrmPlanejEquip::cdsTempPlanOperHORASGetText(TField& /*Sender*/, std::string& /*Text*/,
                                                  bool /*DisplayText*/) {}
void TfrmPlanejEquip::cdsPlanEquipESTIMADOGetText(TField& /*Sender*/, std::string& /*Text*/,
                                                  bool /*DisplayText*/) {}
void TfrmPlanejEquip::cdsPlanEquipREALIZADOGetText(TField& /*Sender*/, std::string& /*Text*/,
                                                   bool /*DisplayText*/) {}
void TfrmPlanejEquip::qryProcessoCDARVPROCESSGetText(TField& /*Sender*/, std::string& /*Text*/,
                                                     bool /*DisplayText*/) {}

std::string TfrmPlanejEquip::RealTostTime(double /*Hours*/) { return {}; }

}  // namespace screen
