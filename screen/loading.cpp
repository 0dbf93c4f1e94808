// Plan loading and the two views. Not built yet: the handlers do nothing; the refresh
// command replaces the standard one and so does nothing either.
#include "screen/frm_planej_equip.h"

namespace screen {

using platform::TDataSet;
using platform::TField;
using platform::TObject;

void TfrmPlanejEquip::pgcPadraoEnter(TObject& /*Sender*/) {}
void TfrmPlanejEquip::sbtVerificarClick(TObject& /*Sender*/) {}
void TfrmPlanejEquip::pgcPadraoChange(TObject& /*Sender*/) {}
void TfrmPlanejEquip::mnuPlanOperClick(TObject& /*Sender*/) {}
void TfrmPlanejEquip::mnuPlanEquipClick(TObject& /*Sender*/) {}
void TfrmPlanejEquip::dbgTempPlanOperEnter(TObject& /*Sender*/) {}
void TfrmPlanejEquip::dbgPlanOperEnter(TObject& /*Sender*/) {}
void TfrmPlanejEquip::cdsTempPlanOperAfterScroll(TDataSet& /*DataSet*/) {}

}  // namespace screen
