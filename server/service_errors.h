// The two ways a call of the planning service fails on purpose.
#pragma once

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

}  // namespace server
