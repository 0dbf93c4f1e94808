// The result envelope of every remote call of the planning service, written by the
// service and read by the screen's shared client library:
//   {"status":"ok","data":<packet, object or null>}
//   {"status":"error","message":"<text for the planner>"}
// A JSON-RPC error (the call could not be made) is no envelope: it is the answer's
// "error" member, and the connection raises it. The service writes the envelope as
// text around data it has already encoded; the client's connection hands the decoded
// result over as a returned object (platform/core/result_object.h), which the reader
// below takes. Both sides use this header, so the format is written once.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/variant.h"

namespace protocol {

// Member names and status values.
inline constexpr std::string_view kEnvelopeStatus = "status";
inline constexpr std::string_view kEnvelopeData = "data";
inline constexpr std::string_view kEnvelopeMessage = "message";
inline constexpr std::string_view kStatusOk = "ok";
inline constexpr std::string_view kStatusError = "error";

// --- the writer (the service) ---

// The envelope of a call that succeeded; `data_json` is the JSON text of its data (an
// encoded packet, an object) and taken as it is, or null when empty.
std::string OkEnvelopeText(std::string_view data_json = {});

// The envelope of a call the service refused, `message` (UTF-8) the text for the
// planner, written as a JSON string; a byte that is not part of well-formed UTF-8 is
// written as U+FFFD, so the answer stays valid JSON whatever the text holds.
std::string ErrorEnvelopeText(std::string_view message);

// --- the reader (the client) ---

// The same envelopes as returned objects, as the connection hands them over: for a
// connection that reports a failure as an envelope, and for tests.
platform::Variant OkEnvelope(platform::Variant data = {});
platform::Variant ErrorEnvelope(const std::string& message);

// What an envelope says.
struct EnvelopeOutcome {
  bool ok = false;
  platform::Variant data;  // ok: the packet, or null when the call carries none
  std::string message;     // not ok: the text for the user, never empty
};

// Reads an envelope; never throws. Anything that is not a well-formed envelope (not an
// object, no or unknown status, data that is not a packet, a failure without a text
// message) reads as a failure whose message says the answer was not understood and
// why. A reported failure with an empty message gets a general text.
EnvelopeOutcome ReadEnvelope(const platform::Variant& result);

}  // namespace protocol
