// Event<Args...>: an event property with at most one handler, as components expose
// them (OnChange, BeforePost, ...). Binding replaces the previous handler. Firing an
// unbound event does nothing. Exceptions from the handler propagate to the code that
// fired the event; that is how before-events veto (by raising EAbort or an error).
#pragma once

#include <functional>
#include <utility>

namespace platform {

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // Binds a callable; an empty one unbinds.
  void Bind(Handler handler) { handler_ = std::move(handler); }

  // Binds a member function of `object`, which must outlive the binding.
  template <class C>
  void Bind(C* object, void (C::*method)(Args...)) {
    handler_ = [object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); };
  }

  // Unbinds; firing then does nothing.
  void Clear() { handler_ = nullptr; }
  // Whether a handler is bound.
  bool Assigned() const { return static_cast<bool>(handler_); }
  explicit operator bool() const { return Assigned(); }

  // Runs the handler, if any, with the given arguments.
  void operator()(Args... args) const {
    if (handler_) handler_(std::forward<Args>(args)...);
  }

 private:
  Handler handler_;
};

}  // namespace platform
