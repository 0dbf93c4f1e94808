/*
 * Builds and reads the status envelope around a call's data. The reader works from the outside in
 * (object, status, then the member that status calls for) and stops at the first mismatch; other
 * members are ignored. The builders use the same status words the reader compares with, but do not
 * check the data they are given.
 */
#include "framework/mko/result_envelope.h"

#include <vector>

#include "platform/net/result_object.h"

namespace framework {
namespace {

using platform::Variant;

const char kStatusOk[] = "ok";
const char kStatusError[] = "error";
const char kMalformed[] = "Resposta inválida do servidor de aplicação";
const char kNoText[] = "O servidor de aplicação informou uma falha sem descrição";

// The reason follows the general text in parentheses, as in "Resposta inválida do servidor de
// aplicação (envelope sem situação)".
ResultOutcome Malformed(const char* why) {
  return {false, {}, std::string(kMalformed) + " (" + why + ")"};
}

}  // namespace

Variant ResultOk(Variant data) {
  return Variant(std::vector<Variant>{platform::MakeMember("status", kStatusOk),
                                      platform::MakeMember("data", std::move(data))});
}

Variant ResultError(const std::string& message) {
  return Variant(std::vector<Variant>{platform::MakeMember("status", kStatusError),
                                      platform::MakeMember("message", message)});
}

ResultOutcome ReadResultEnvelope(const Variant& result) {
  if (!platform::IsResultObject(result)) return Malformed("não é um envelope de resultado");
  const Variant* status = platform::FindMember(result, "status");
  // The type is tested before AsString is called, so a numeric status reads as malformed.
  if (status == nullptr || status->type() != Variant::Type::String) {
    return Malformed("envelope sem situação");
  }
  if (status->AsString() == kStatusOk) {
    const Variant* data = platform::FindMember(result, "data");
    // A missing data member counts as a null one: the call succeeded and carries nothing.
    if (data == nullptr || data->IsNull()) return {true, Variant(), {}};
    if (data->type() != Variant::Type::Data) return Malformed("dados que não são um pacote");
    return {true, *data, {}};
  }
  if (status->AsString() == kStatusError) {
    const Variant* message = platform::FindMember(result, "message");
    if (message == nullptr || message->type() != Variant::Type::String) {
      return Malformed("falha sem mensagem");
    }
    const std::string& text = message->AsString();
    return {false, {}, text.empty() ? std::string(kNoText) : text};
  }
  return Malformed("situação desconhecida");
}

}  // namespace framework
