/*
 * Writes the two envelopes, either as JSON text or as returned objects, and reads the object form
 * back into an EnvelopeOutcome. The text writers share one opening and then add their own second
 * member. Only the error message is escaped; data JSON is spliced in verbatim, so it must already
 * be valid. The reader checks each member's type before taking its value and turns every mismatch
 * into a failure with a reason.
 */
#include "protocol/result_envelope.h"

#include <cstdio>
#include <vector>

#include "platform/core/result_object.h"
#include "platform/core/utf8.h"

namespace protocol {
namespace {

using platform::Variant;

const char kMalformed[] = "Resposta inválida do servidor de aplicação";
const char kNoText[] = "O servidor de aplicação informou uma falha sem descrição";

EnvelopeOutcome Malformed(const char* why) {
  return {false, {}, std::string(kMalformed) + " (" + why + ")"};
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative and miss the
    // multi-byte branch.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t n = platform::Utf8SequenceLength(text, i);
      // Skipping a single byte lets the scan pick up again at the next one: "a", 0xFF, "b" becomes
      // "a", U+FFFD, "b".
      if (n == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
}

// Stops inside the quotes of the second member's name, as in {"status":"ok"," so the caller must
// append the name, its closing quote and the colon.
std::string Opening(std::string_view status) {
  std::string out = "{\"";
  out.append(kEnvelopeStatus);
  out += "\":\"";
  out.append(status);
  out += "\",\"";
  return out;
}

}  // namespace

std::string OkEnvelopeText(std::string_view data_json) {
  std::string out = Opening(kStatusOk);
  out.append(kEnvelopeData);
  out += "\":";
  // Without the null, empty data would leave "data":} and break the JSON.
  out.append(data_json.empty() ? std::string_view("null") : data_json);
  out += '}';
  return out;
}

std::string ErrorEnvelopeText(std::string_view message) {
  std::string out = Opening(kStatusError);
  out.append(kEnvelopeMessage);
  out += "\":";
  AppendJsonString(out, message);
  out += '}';
  return out;
}

Variant OkEnvelope(Variant data) {
  return Variant(std::vector<Variant>{
      platform::MakeMember(std::string(kEnvelopeStatus), Variant(std::string(kStatusOk))),
      platform::MakeMember(std::string(kEnvelopeData), std::move(data))});
}

Variant ErrorEnvelope(const std::string& message) {
  return Variant(std::vector<Variant>{
      platform::MakeMember(std::string(kEnvelopeStatus), Variant(std::string(kStatusError))),
      platform::MakeMember(std::string(kEnvelopeMessage), Variant(message))});
}

EnvelopeOutcome ReadEnvelope(const Variant& result) {
  if (!platform::IsResultObject(result)) return Malformed("não é um envelope de resultado");
  const Variant* status = platform::FindMember(result, kEnvelopeStatus);
  if (status == nullptr || status->type() != Variant::Type::String) {
    return Malformed("envelope sem situação");
  }
  if (status->AsString() == kStatusOk) {
    const Variant* data = platform::FindMember(result, kEnvelopeData);
    // A missing data member counts as success just like a null one, so {"status":"ok"} reads as ok
    // with a null Variant.
    if (data == nullptr || data->IsNull()) return {true, Variant(), {}};
    if (data->type() != Variant::Type::Data) return Malformed("dados que não são um pacote");
    return {true, *data, {}};
  }
  if (status->AsString() == kStatusError) {
    const Variant* message = platform::FindMember(result, kEnvelopeMessage);
    if (message == nullptr || message->type() != Variant::Type::String) {
      return Malformed("falha sem mensagem");
    }
    const std::string& text = message->AsString();
    return {false, {}, text.empty() ? std::string(kNoText) : text};
  }
  return Malformed("situação desconhecida");
}

}  // namespace protocol
