// The two ways a call of the planning service fails on purpose.
#pragma once

#include <exception>
#include <string>

#include "platform/core/exceptions.h"

namespace server {

// A change refused by a rule, or a conflict with another user. Answered as a result
// envelope {"status":"error","message":...}; the message is for the planner, in
// Portuguese.
class ServiceRefusal : public platform::Exception {
  using Exception::Exception;
};

// Arguments of the wrong number, type or shape. Answered as a JSON-RPC error
// (invalid params); the message names the fault for the developer.
class BadArguments : public platform::Exception {
  using Exception::Exception;
};

// The call was not made, or not completed, because the database cannot take it now: a
// lock not released within the busy time-out, no free connection, the connection lost,
// the database file removed. Answered as a JSON-RPC server error (-32000) carrying the
// message, for the planner, in Portuguese; nothing was written. `detail` says why, for
// the log only.
class ServiceUnavailable : public platform::Exception {
 public:
  ServiceUnavailable(const std::string& message, std::string detail)
      : Exception(message), detail_(std::move(detail)) {}
  const std::string& detail() const { return detail_; }

 private:
  std::string detail_;
};

// A write whose COMMIT lost its connection, when the database could not be asked in
// time whether it was stored: it may or may not be. Answered as its own JSON-RPC server
// error (-32001) with the message, so the client reloads before acting again.
class ServiceOutcomeUnknown : public ServiceUnavailable {
  using ServiceUnavailable::ServiceUnavailable;
};

// A call that needs a signed-in session and carries none that is valid. Answered as its
// own JSON-RPC error (protocol::kSessionRequiredCode) with the message; nothing ran.
class SessionRequired : public platform::Exception {
  using Exception::Exception;
};

// A call asked to run without waiting (on a network loop) that would have to wait: for
// a connection, for another writer, or for the network. Never reaches a client: the
// call is then run again where waiting is allowed.
class MustWait : public std::exception {
 public:
  const char* what() const noexcept override { return "the call must wait"; }
};

}  // namespace server
