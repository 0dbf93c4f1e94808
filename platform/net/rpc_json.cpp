#include "platform/net/rpc_json.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "platform/data/packet_codec.h"
#include "platform/net/result_object.h"

namespace platform {

using nlohmann::json;

namespace {

// Results are packets or flat envelopes; anything deeper is a broken server.
constexpr int kMaxResultDepth = 64;

Variant ResultFromJson(const json& j, int depth, const std::string& what) {
  if (depth > kMaxResultDepth) {
    throw ESocketError("The answer to " + what + " is nested too deeply");
  }
  if (std::optional<Variant> scalar = ScalarFromJson(j)) return std::move(*scalar);
  switch (j.type()) {
    case json::value_t::array: {
      std::vector<Variant> items;
      items.reserve(j.size());
      for (const json& item : j) items.push_back(ResultFromJson(item, depth + 1, what));
      return Variant(std::move(items));
    }
    case json::value_t::object: {
      if (j.contains("fields") && j.contains("rows")) return Variant(DataPacketFromJson(j));
      if (j.contains("fields") && j.contains("changes")) {
        return Variant(ChangePacketFromJson(j));
      }
      std::vector<Variant> members;
      members.reserve(j.size());
      for (const auto& [name, value] : j.items()) {
        members.push_back(MakeMember(name, ResultFromJson(value, depth + 1, what)));
      }
      return Variant(std::move(members));
    }
    default:
      break;
  }
  throw ESocketError("The answer to " + what + " holds a value of no known kind");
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
  return ResultFromJson(*result, 0, what);
}

}  // namespace platform
