/*
 * Passes the same wiring table to building and unwiring, so the events cleared are the ones that
 * were bound.
 */
#include "screen/builder.h"

#include "framework/frm/form_builder.h"
#include "screen/design.h"
#include "screen/frm_planej_equip.h"
#include "screen/wiring.h"

namespace screen {

void BuildDesign(TfrmPlanejEquip& form) {
  framework::form::BuildForm(form, design::Tables(), design::Wiring());
}

void UnwireDesign(TfrmPlanejEquip& form) noexcept {
  framework::form::UnwireForm(form, design::Wiring());
}

}  // namespace screen
