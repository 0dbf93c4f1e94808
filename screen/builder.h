// Applies the design tables (screen/design.h) to a new planning screen: creates its own
// components owned by the screen and named as in the tables, adjusts the inherited
// ones, points the screen's component members (design::Components) at the components
// their rows made, and binds every event of the wiring table (screen/wiring.h) that the
// standard form does not bind itself.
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
