// Team selection on the filter panel. Not built yet: the handlers do nothing.
#include "screen/frm_planej_equip.h"

namespace screen {

using platform::TDataSet;
using platform::TField;
using platform::TObject;

void TfrmPlanejEquip::panFiltroEnter(TObject& /*Sender*/) {}
void TfrmPlanejEquip::panFiltroExit(TObject& /*Sender*/) {}
void TfrmPlanejEquip::edtCdEquipChange(TObject& /*Sender*/) {}
void TfrmPlanejEquip::edtCdEquipExit(TObject& /*Sender*/) {}
void TfrmPlanejEquip::btnEquipTrabAfterPesq(TObject& /*Sender*/) {}
void TfrmPlanejEquip::btnEquipTrabBeforePesq(TObject& /*Sender*/, bool& /*Continue*/) {}

void TfrmPlanejEquip::Vd_CdEquipe(bool /*Required*/) {}

}  // namespace screen
