// The result envelope of a remote call. A call's `result` is the JSON object
//   {"status":"ok","data":<packet or null>}   or   {"status":"error","message":"<text>"}
// and the connection hands it over as a returned object: an Array of [name, value]
// pairs in any order (platform/net/result_object.h), `data` being a DataPacket Variant.
#pragma once

#include <string>

#include "platform/core/variant.h"

namespace framework {

// Envelope of a successful call; `data` is a data packet or null.
platform::Variant ResultOk(platform::Variant data = {});

// Envelope of a failure the service reports, with the text for the user.
platform::Variant ResultError(const std::string& message);

// What an envelope says.
struct ResultOutcome {
  bool ok = false;
  platform::Variant data;  // ok: the packet, or null when the call carries none
  std::string message;     // not ok: the text for the user, never empty
};

// Reads an envelope; never throws. Anything that is not a well-formed envelope (not an
// object, no or unknown status, data that is not a packet, a failure without a text
// message) reads as a failure whose message says the answer was not understood and
// why. A reported failure with an empty message gets a general text.
ResultOutcome ReadResultEnvelope(const platform::Variant& result);

}  // namespace framework
