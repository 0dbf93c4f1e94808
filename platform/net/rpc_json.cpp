#include "platform/net/rpc_json.h"

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "platform/data/packet_codec.h"

namespace platform {

using nlohmann::json;

namespace {

// A result as a Variant: packets as packets, the result envelope and other objects as
// their members; a value no Variant can hold is a broken server.
Variant ResultFromJson(const json& j, const std::string& what) {
  ValueReading reading;
  reading.objects_as_members = true;
  reading.refuse = [&what](ValueFault fault) {
    throw ESocketError("The answer to " + what +
                       (fault == ValueFault::TooDeep ? " is nested too deeply"
                                                     : " holds a value of no known kind"));
  };
  return VariantFromJson(j, {}, reading);
}

bool IsSuccessStatus(int status) { return status >= 200 && status < 300; }

std::string StatusText(int status, const std::string& reason) {
  std::string text = "HTTP " + std::to_string(status);
  if (!reason.empty()) text += " " + reason;
  return text;
}

}  // namespace

std::string EncodeRpcRequest(int64_t id, const std::string& method,
                             const std::vector<Variant>& params) {
  json request = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  json list = json::array();
  for (size_t i = 0; i < params.size(); ++i) {
    try {
      list.push_back(VariantToJson(params[i]));
    } catch (const EPacketError& e) {
      throw EConvertError("Cannot send argument " + std::to_string(i + 1) + " of " + method + ": " +
                          e.Message());
    }
  }
  request["params"] = std::move(list);
  try {
    return request.dump();
  } catch (const json::exception&) {
    // Only the method name can still be bad text here.
    throw EConvertError("Cannot send the call: the method name is not valid UTF-8");
  }
}

bool IsRpcResponse(std::string_view body) {
  const json j = json::parse(body, nullptr, false);
  if (!j.is_object()) return false;
  const auto version = j.find("jsonrpc");
  if (version == j.end() || *version != "2.0") return false;
  return j.contains("result") || j.contains("error");
}

Variant DecodeRpcResponse(std::string_view body, int64_t id, int status, const std::string& reason,
                          const std::string& what) {
  const json j = json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (!IsSuccessStatus(status)) {
      throw ESocketError("The application server answered " + what + " with " +
                         StatusText(status, reason));
    }
    throw ESocketError("The application server answered " + what +
                       " with something that is not a JSON-RPC answer");
  }
  const auto error = j.find("error");
  if (error != j.end() && !error->is_null()) {
    const auto message = error->is_object() ? error->find("message") : error->end();
    if (message != error->end() && message->is_string()) {
      throw EServerError(message->get<std::string>());
    }
    throw ESocketError("The application server answered " + what +
                       " with an error object that has no message");
  }
  if (!IsSuccessStatus(status)) {
    throw ESocketError("The application server answered " + what + " with " +
                       StatusText(status, reason));
  }
  const auto version = j.find("jsonrpc");
  if (version == j.end() || *version != "2.0") {
    throw ESocketError("The application server answered " + what + " without \"jsonrpc\":\"2.0\"");
  }
  const auto answer_id = j.find("id");
  if (answer_id == j.end() || !answer_id->is_number_integer() || answer_id->get<int64_t>() != id) {
    throw ESocketError("The application server answered " + what +
                       " with the answer to another request");
  }
  const auto result = j.find("result");
  if (result == j.end()) {
    throw ESocketError("The application server answered " + what + " without a result");
  }
  return ResultFromJson(*result, what);
}

}  // namespace platform
