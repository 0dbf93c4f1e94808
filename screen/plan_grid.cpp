// Behaviour of the operator plan grid and the operator list grid. Not built yet: the
// handlers do nothing.
#include "screen/frm_planej_equip.h"

#include "platform/ui/dbgrid.h"
#include "platform/ui/keys.h"

namespace screen {

using platform::TDataSet;
using platform::TField;
using platform::TObject;

void TfrmPlanejEquip::dbgPlanOperColEnter(TObject& /*Sender*/) {}
void TfrmPlanejEquip::dbgPlanOperColExit(TObject& /*Sender*/) {}
void TfrmPlanejEquip::dbgPlanOperEditButtonClick(TObject& /*Sender*/) {}
void TfrmPlanejEquip::dbgPlanOperKeyPress(TObject& /*Sender*/, char32_t& /*Key*/) {}
void TfrmPlanejEquip::dbgTempPlanOperKeyDown(TObject& /*Sender*/, uint16_t& /*Key*/,
                                             platform::TShiftState /*Shift*/) {}
void TfrmPlanejEquip::dbgPlanOperDrawColumnCell(TObject& /*Sender*/,
                                                const platform::TRect& /*Rect*/, int /*DataCol*/,
                                                platform::TColumn& /*Column*/,
                                                platform::TGridDrawState /*State*/) {}

}  // namespace screen
