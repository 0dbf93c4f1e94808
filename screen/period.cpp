// Period selection and the planning window: activation, the month and year selectors
// and HabilitaPlanej. Not built yet: the handlers do nothing.
#include "screen/frm_planej_equip.h"

#include "platform/ui/keys.h"

namespace screen {

using platform::TDataSet;
using platform::TField;
using platform::TObject;

void TfrmPlanejEquip::FormActivate(TObject& /*Sender*/) {}
void TfrmPlanejEquip::cbbMesChange(TObject& /*Sender*/) {}
void TfrmPlanejEquip::speAnoChange(TObject& /*Sender*/) {}
void TfrmPlanejEquip::cbbMesKeyDown(TObject& /*Sender*/, uint16_t& /*Key*/,
                                    platform::TShiftState /*Shift*/) {}
void TfrmPlanejEquip::cbbMesKeyPress(TObject& /*Sender*/, char32_t& /*Key*/) {}
void TfrmPlanejEquip::speAnoKeyDown(TObject& /*Sender*/, uint16_t& /*Key*/,
                                    platform::TShiftState /*Shift*/) {}
void TfrmPlanejEquip::speAnoKeyPress(TObject& /*Sender*/, char32_t& /*Key*/) {}

bool TfrmPlanejEquip::HabilitaPlanej() { return false; }

}  // namespace screen
