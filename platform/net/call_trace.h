// Process-wide trace of remote calls, for hosts that report which calls a user action
// made (the scenario runner's `expect calls`). Not for production logging.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace platform {

// Called with the method name once per remote call, just before it is sent (also when
// the call then fails). Set and cleared from the UI thread only.
using CallObserver = std::function<void(const std::string& method)>;

inline CallObserver& CurrentCallObserver() {
  static CallObserver observer;
  return observer;
}

// Installs `observer` (an empty one removes it).
inline void SetCallObserver(CallObserver observer) { CurrentCallObserver() = std::move(observer); }

inline void NotifyCall(const std::string& method) {
  if (const CallObserver& o = CurrentCallObserver()) o(method);
}

// Called once per connection made to a service, with its address ("host:port") and how
// it named itself (TSocketConnection::ServerIdentity): a host logs it. Set from the UI
// thread only.
using ConnectObserver =
    std::function<void(const std::string& address, const std::string& server_identity)>;

inline ConnectObserver& CurrentConnectObserver() {
  static ConnectObserver observer;
  return observer;
}

// Installs `observer` (an empty one removes it).
inline void SetConnectObserver(ConnectObserver observer) {
  CurrentConnectObserver() = std::move(observer);
}

// Runs the blocking part of a remote call (sending it and waiting for the answer). A
// host with an event loop installs one that keeps its windows painted meanwhile; it
// must run `work` exactly once and return only when `work` has finished, passing its
// exception on. Without one, `work` runs in place. Set from the UI thread only.
using CallRunner = std::function<void(const std::function<void()>& work)>;

inline CallRunner& CurrentCallRunner() {
  static CallRunner runner;
  return runner;
}

// Installs `runner` (an empty one removes it).
inline void SetCallRunner(CallRunner runner) { CurrentCallRunner() = std::move(runner); }

inline void RunBlockingCall(const std::function<void()>& work) {
  if (const CallRunner& r = CurrentCallRunner()) {
    r(work);
  } else {
    work();
  }
}

}  // namespace platform
