// Builds the planning screen from its design (screen/design.h) and event wiring
// (screen/wiring.h) with the framework's form builder (framework/frm/form_builder.h).
#pragma once

namespace screen {

class TfrmPlanejEquip;

// Builds the design into `form`, whose standard-form components must already exist.
// Runs once, from the screen's constructor. Throws platform::Exception naming the
// component or event when the tables refer to something the screen does not have, or
// give a member of another type than the component made for it.
void BuildDesign(TfrmPlanejEquip& form);

// Clears every event the design bound, so nothing reaches the screen while its
// components are destroyed after it. Never throws.
void UnwireDesign(TfrmPlanejEquip& form) noexcept;

}  // namespace screen
