// The event wiring of the planning screen: which method of TfrmPlanejEquip each event
// of the design's components runs. It sits beside the class, whose methods it names;
// the design tables (screen/design.h) know nothing of the class. The builder binds the
// rows when the screen is built and clears them when it is destroyed (screen/builder.h).
#pragma once

#include <span>

#include "framework/frm/form_rows.h"

namespace screen {
class TfrmPlanejEquip;
}  // namespace screen

namespace screen::design {

// Component, event property, handler method (see framework::form::WiringSpec). Rows
// marked `by_base` are bound by the standard grid form itself.
using WiringSpec = framework::form::WiringSpec<TfrmPlanejEquip>;
std::span<const WiringSpec> Wiring();

}  // namespace screen::design
