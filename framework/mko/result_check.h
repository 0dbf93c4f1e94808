// CheckResultServ: the one check every remote call's result passes before a screen
// uses it (the envelope is described in protocol/result_envelope.h).
#pragma once

#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/variant.h"

namespace framework {

// A failure the service reported in its result (a rule broken, a conflict), or a
// result that is not a well-formed envelope. Message() is the text for the user.
class EServiceFailure : public platform::Exception {
 public:
  EServiceFailure(const std::string& message, int help_context)
      : platform::Exception(message), help_context_(help_context) {}

  // The number the caller passed to CheckResultServ; 0 when none.
  int HelpContext() const { return help_context_; }

 private:
  int help_context_;
};

// Checks a call's result.
// - Success: returns the data the envelope carries, a DataPacket Variant or null (a call
//   such as SetPlanOper carries none).
// - A reported failure, or a result that is not a well-formed envelope: the caller's
//   operation ends and the user sees the service's message (for a malformed result, a
//   text saying the answer was not understood). With `raise_error` true the call
//   throws EServiceFailure carrying that text, not yet shown: the standard error
//   display that the error reaches shows it once. With `raise_error` false the text is
//   shown here, as an error message through the dialog services, and the call throws
//   the silent abort, so nothing shows it a second time.
// `help_context` travels on the EServiceFailure (0: none).
// Nothing is returned for a failure, ever: a failed call cannot pass for a success.
platform::Variant CheckResultServ(const platform::Variant& result, bool raise_error = true,
                                  int help_context = 0);

}  // namespace framework
