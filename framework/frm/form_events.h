// The events a form's wiring may bind, found by name on a component. The event
// signatures are written once below; the wiring rows' handler variant (Handler<Form>)
// and the event variant a lookup returns (AnyEvent) both derive from that list, so a
// handler of a signature no event has does not compile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/event.h"

namespace platform {
class TObject;
class TComponent;
class TDataSet;
class TField;
class TColumn;
class TShiftState;
class Variant;
struct TRect;
struct TGridDrawState;
}  // namespace platform

namespace framework::form {

template <class... Signatures>
struct SignatureList {};

// Every event signature the builder binds.
using EventSignatures =
    SignatureList<void(platform::TObject&),                                    // notify
                  void(platform::TObject*),                                    // before connect
                  void(platform::TObject&, uint16_t&, platform::TShiftState),  // key down
                  void(platform::TObject&, char32_t&),                         // key press
                  void(platform::TObject&, bool&),                             // asks: may say no
                  void(platform::TDataSet&),                                   // dataset events
                  void(platform::TField&, std::string&, bool),                 // get text
                  void(platform::TObject&, const platform::TRect&, int, platform::TColumn&,
                       platform::TGridDrawState),                // draw a cell
                  void(platform::TField&, platform::Variant&),   // calculated value
                  void(platform::TObject&, platform::TField*)>;  // data change

namespace detail {
template <class Form, class Signature>
struct MethodOf;
template <class Form, class... A>
struct MethodOf<Form, void(A...)> {
  using type = void (Form::*)(A...);
};
template <class Form, class List>
struct HandlerOf;
template <class Form, class... S>
struct HandlerOf<Form, SignatureList<S...>> {
  using type = std::variant<std::monostate, typename MethodOf<Form, S>::type...>;
};
template <class Signature>
struct EventOf;
template <class... A>
struct EventOf<void(A...)> {
  using type = platform::Event<A...>;
};
template <class List>
struct AnyEventOf;
template <class... S>
struct AnyEventOf<SignatureList<S...>> {
  using type = std::variant<std::monostate, typename EventOf<S>::type*...>;
};
}  // namespace detail

// A handler method of `Form` of one of the signatures; std::monostate: none.
template <class Form>
using Handler = typename detail::HandlerOf<Form, EventSignatures>::type;

// An event property of a component, of one of the signatures; std::monostate: none.
using AnyEvent = detail::AnyEventOf<EventSignatures>::type;

// The event property the handler `Method` binds to.
template <class Method>
struct EventFor;
template <class Form, class... A>
struct EventFor<void (Form::*)(A...)> {
  using type = platform::Event<A...>;
};

// The event property named `event` of `c` (OnClick, BeforePost, OnDrawColumnCell, ...),
// or std::monostate when a component of its kind has no such event.
AnyEvent FindEvent(platform::TComponent& c, std::string_view event);

}  // namespace framework::form
