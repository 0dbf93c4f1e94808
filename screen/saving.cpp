// Sending plan changes to the planning service. Not built yet: the handlers do nothing.
#include "screen/frm_planej_equip.h"

namespace screen {

using platform::TDataSet;
using platform::TField;
using platform::TObject;

void TfrmPlanejEquip::cdsPlanOperAfterPost(TDataSet& /*DataSet*/) {}
void TfrmPlanejEquip::cdsPlanOperAfterDelete(TDataSet& /*DataSet*/) {}

}  // namespace screen
