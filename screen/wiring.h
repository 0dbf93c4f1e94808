// The event wiring of the planning screen: which method of TfrmPlanejEquip each event
// of the design's components runs. It sits beside the class, whose methods it names;
// the design tables (screen/design.h) know nothing of the class. The builder binds the
// rows when the screen is built and clears them when it is destroyed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace platform {
class TObject;
class TDataSet;
class TField;
class TColumn;
class TShiftState;
class Variant;
struct TRect;
struct TGridDrawState;
}  // namespace platform

namespace screen {
class TfrmPlanejEquip;
}  // namespace screen

namespace screen::design {

// Handler methods of the screen, one type per event signature.
using NotifyHandler = void (TfrmPlanejEquip::*)(platform::TObject&);
using ConnectHandler = void (TfrmPlanejEquip::*)(platform::TObject*);
using KeyDownHandler = void (TfrmPlanejEquip::*)(platform::TObject&, uint16_t&,
                                                 platform::TShiftState);
using KeyPressHandler = void (TfrmPlanejEquip::*)(platform::TObject&, char32_t&);
using SearchHandler = void (TfrmPlanejEquip::*)(platform::TObject&, bool&);
using DataSetHandler = void (TfrmPlanejEquip::*)(platform::TDataSet&);
using GetTextHandler = void (TfrmPlanejEquip::*)(platform::TField&, std::string&, bool);
using DrawCellHandler = void (TfrmPlanejEquip::*)(platform::TObject&, const platform::TRect&, int,
                                                  platform::TColumn&, platform::TGridDrawState);
using CalcHandler = void (TfrmPlanejEquip::*)(platform::TField&, platform::Variant&);
using DataChangeHandler = void (TfrmPlanejEquip::*)(platform::TObject&, platform::TField*);
// std::monostate: bound by the standard grid form, not by the builder.
using Handler = std::variant<std::monostate, NotifyHandler, ConnectHandler, KeyDownHandler,
                             KeyPressHandler, SearchHandler, DataSetHandler, GetTextHandler,
                             DrawCellHandler, CalcHandler, DataChangeHandler>;

// The event wiring: component, event property, handler method. Rows marked `by_base`
// are bound by the standard grid form itself (its virtual handlers, which the screen
// overrides, so `method` is empty); the builder binds every other row.
struct WiringSpec {
  std::string_view component = {};  // "" is the screen itself
  std::string_view event = {};
  std::string_view handler = {};  // the method's name
  bool by_base = false;
  Handler method = {};
};
std::span<const WiringSpec> Wiring();

}  // namespace screen::design
