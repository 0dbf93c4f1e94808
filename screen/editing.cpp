// Editing rules of the operator plan and the read-only views. Not built yet: the
// guards do nothing and the delete command keeps the standard behaviour.
#include "screen/frm_planej_equip.h"

namespace screen {

using platform::TDataSet;
using platform::TField;
using platform::TObject;

void TfrmPlanejEquip::cdsPlanOperBeforeInsert(TDataSet& /*DataSet*/) {}
void TfrmPlanejEquip::cdsPlanOperBeforeEdit(TDataSet& /*DataSet*/) {}
void TfrmPlanejEquip::cdsPlanOperBeforePost(TDataSet& /*DataSet*/) {}
void TfrmPlanejEquip::cdsTempPlanOperBeforeInsert(TDataSet& /*DataSet*/) {}
void TfrmPlanejEquip::cdsTempPlanOperBeforeEdit(TDataSet& /*DataSet*/) {}
void TfrmPlanejEquip::cdsPlanEquipBeforeInsert(TDataSet& /*DataSet*/) {}
void TfrmPlanejEquip::cdsPlanEquipBeforeEdit(TDataSet& /*DataSet*/) {}

void TfrmPlanejEquip::sbtExcluirClick(TObject& Sender) { TfrmPadraoGrid::sbtExcluirClick(Sender); }

bool TfrmPlanejEquip::VerificaCds() { return false; }

bool TfrmPlanejEquip::HabilitaBotoes() { return false; }

void TfrmPlanejEquip::Vd_Processo(bool /*Required*/) {}

void TfrmPlanejEquip::Vd_Percent(bool /*Required*/) {}

}  // namespace screen
