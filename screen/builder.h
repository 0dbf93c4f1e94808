// Applies the design tables (screen/design.h) to a new planning screen: creates its own
// components owned by the screen and named as in the tables, adjusts the inherited
// ones, and binds every event of the wiring table that the standard form does not bind
// itself.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/exceptions.h"

namespace screen {

class TfrmPlanejEquip;

// Builds the design into `form`, whose standard-form components must already exist.
// Runs once, from the screen's constructor. Throws platform::Exception naming the
// component or event when the tables refer to something the screen does not have.
void BuildDesign(TfrmPlanejEquip& form);

// Clears every event the design bound, so nothing reaches the screen while its
// components are destroyed after it. Never throws.
void UnwireDesign(TfrmPlanejEquip& form) noexcept;

// The component of that name owned by `form`, as a T. Throws platform::Exception when
// there is none or it is of another kind.
template <class T>
T& DesignComponent(const platform::TComponent& form, std::string_view name) {
  platform::TComponent* c = form.FindComponent(std::string(name));
  if (!c) throw platform::Exception("A tela não tem o componente " + std::string(name));
  T* typed = dynamic_cast<T*>(c);
  if (!typed) {
    throw platform::Exception("O componente " + std::string(name) +
                              " da tela não é do tipo esperado");
  }
  return *typed;
}

}  // namespace screen
