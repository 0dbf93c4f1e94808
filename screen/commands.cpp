// Command enabling on every state change of dtsPadrao. Not built yet: only the standard
// form's own handling runs.
#include "screen/frm_planej_equip.h"

namespace screen {

using platform::TDataSet;
using platform::TField;
using platform::TObject;

void TfrmPlanejEquip::dtsPadraoStateChange(TObject& Sender) {
  TfrmPadraoGrid::dtsPadraoStateChange(Sender);
}

}  // namespace screen
