/*
 * Turns a remote call's envelope into either its data or an exception.
 */
#include "framework/mko/result_check.h"

#include "framework/mko/mens_erro.h"
#include "protocol/result_envelope.h"

namespace framework {

platform::Variant CheckResultServ(const platform::Variant& result, bool raise_error,
                                  int help_context) {
  protocol::EnvelopeOutcome outcome = protocol::ReadEnvelope(result);
  if (outcome.ok) return std::move(outcome.data);
  if (!raise_error) {
    MensErro(outcome.message, false);
    // Abort throws, so a message already shown does not reach the throw below.
    platform::Abort();
  }
  throw EServiceFailure(outcome.message, help_context);
}

}  // namespace framework
