#include "server/rpc_handler.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <unordered_map>

#include "platform/core/datetime.h"
#include "platform/data/packet_codec.h"
#include "server/service_errors.h"

namespace server {

using nlohmann::json;
using platform::DataPacket;
using platform::TDateTime;

namespace {

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;

// Deeper nesting than any valid call uses is refused before parsing, so no parser or
// destructor recursion depends on what a client sends.
constexpr int kMaxDepth = 32;

class RpcError : public std::exception {
 public:
  RpcError(int code, std::string message) : code_(code), message_(std::move(message)) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int code_;
  std::string message_;
};

bool TooDeep(std::string_view body) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::string ErrorBody(const std::string& id, int code, const std::string& message) {
  const json text = message;
  return "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"error\":{\"code\":" + std::to_string(code) +
         ",\"message\":" + text.dump(-1, ' ', false, json::error_handler_t::replace) + "}}";
}

using Params = const json&;
using Method = std::function<std::string(PlanningService&, Params)>;

void ExpectCount(Params p, size_t n) {
  if (p.size() != n) {
    throw RpcError(kInvalidParams, "expected " + std::to_string(n) + " argument" +
                                       (n == 1 ? "" : "s") + ", got " + std::to_string(p.size()));
  }
}

std::string Text(Params p, size_t i, const char* what) {
  if (!p[i].is_string()) {
    throw RpcError(kInvalidParams,
                   "argument " + std::to_string(i + 1) + " (" + what + ") must be a string");
  }
  return p[i].get<std::string>();
}

TDateTime Date(Params p, size_t i) {
  if (!p[i].is_string()) {
    throw RpcError(kInvalidParams, "argument " + std::to_string(i + 1) +
                                       " (planning date) must be an ISO 8601 date text");
  }
  try {
    return platform::FromIsoText(p[i].get_ref<const std::string&>());
  } catch (const platform::EConvertError& e) {
    throw RpcError(kInvalidParams,
                   "argument " + std::to_string(i + 1) + " (planning date): " + e.what());
  }
}

std::string Ok(const DataPacket& packet) {
  return "{\"status\":\"ok\",\"data\":" + platform::EncodeDataPacket(packet) + "}";
}

const std::unordered_map<std::string, Method>& Methods() {
  static const std::unordered_map<std::string, Method> methods = {
      {"GetDataAtual",
       [](PlanningService& s, Params p) {
         ExpectCount(p, 0);
         return Ok(s.GetDataAtual());
       }},
      {"GetDiasUteis",
       [](PlanningService& s, Params p) {
         ExpectCount(p, 1);
         return Ok(s.GetDiasUteis(Date(p, 0)));
       }},
      {"GetTempPlanOper",
       [](PlanningService& s, Params p) {
         ExpectCount(p, 2);
         return Ok(s.GetTempPlanOper(Text(p, 0, "team code"), Date(p, 1)));
       }},
      {"GetPlanEquip",
       [](PlanningService& s, Params p) {
         ExpectCount(p, 2);
         return Ok(s.GetPlanEquip(Text(p, 0, "team code"), Date(p, 1)));
       }},
      {"GetPlanOper",
       [](PlanningService& s, Params p) {
         ExpectCount(p, 2);
         return Ok(s.GetPlanOper(Text(p, 0, "operator code"), Date(p, 1)));
       }},
      {"GetVd_PlanOper",
       [](PlanningService& s, Params p) {
         ExpectCount(p, 3);
         return Ok(s.GetVd_PlanOper(Text(p, 0, "operator code"), Date(p, 1),
                                    Text(p, 2, "process tree code")));
       }},
      {"SetPlanOper",
       [](PlanningService& s, Params p) {
         ExpectCount(p, 1);
         if (!p[0].is_object()) {
           throw RpcError(kInvalidParams, "argument 1 (change packet) must be an object");
         }
         platform::ChangePacket delta;
         try {
           delta = platform::ChangePacketFromJson(p[0]);
         } catch (const platform::EPacketError& e) {
           throw RpcError(kInvalidParams, std::string("argument 1 (change packet): ") + e.what());
         }
         s.SetPlanOper(delta);
         return std::string("{\"status\":\"ok\",\"data\":null}");
       }},
      // The connection check of the client: answers without touching the database.
      {"rpc.ping",
       [](PlanningService&, Params) { return std::string("{\"status\":\"ok\",\"data\":null}"); }},
  };
  return methods;
}

}  // namespace

std::string RpcHandler::HandleRpc(std::string_view body, CallRecord& record) const {
  std::string id = "null";
  try {
    if (TooDeep(body)) throw RpcError(kParseError, "Parse error: nesting too deep");
    json request = json::parse(body, nullptr, false);
    if (request.is_discarded()) throw RpcError(kParseError, "Parse error: malformed JSON");
    if (!request.is_object()) {
      throw RpcError(kInvalidRequest, request.is_array()
                                          ? "Invalid request: batches are not supported"
                                          : "Invalid request: not an object");
    }
    const auto id_it = request.find("id");
    const bool notification = id_it == request.end();
    if (!notification) {
      if (!id_it->is_number() && !id_it->is_string() && !id_it->is_null()) {
        throw RpcError(kInvalidRequest, "Invalid request: id must be a number, a string or null");
      }
      id = id_it->dump(-1, ' ', false, json::error_handler_t::replace);
      record.id = id;
    }
    const auto version = request.find("jsonrpc");
    if (version == request.end() || *version != "2.0") {
      throw RpcError(kInvalidRequest, "Invalid request: jsonrpc must be \"2.0\"");
    }
    const auto method = request.find("method");
    if (method == request.end() || !method->is_string()) {
      throw RpcError(kInvalidRequest, "Invalid request: method must be a string");
    }
    const std::string& name = method->get_ref<const std::string&>();
    record.method = name.substr(0, 64);
    static const json kNoParams = json::array();
    const auto params_it = request.find("params");
    const json* params = &kNoParams;
    if (params_it != request.end()) {
      if (!params_it->is_array()) {
        throw RpcError(params_it->is_object() ? kInvalidParams : kInvalidRequest,
                       "params must be an array of positional arguments");
      }
      params = &*params_it;
    }
    const auto& methods = Methods();
    const auto m = methods.find(name);
    if (m == methods.end()) throw RpcError(kMethodNotFound, "Method not found: " + record.method);

    std::string result;
    try {
      result = m->second(service_, *params);
      record.outcome = "ok";
    } catch (const ServiceRefusal& e) {
      record.outcome = "refused";
      json msg = e.what();
      result = "{\"status\":\"error\",\"message\":" + msg.dump() + "}";
    } catch (const BadArguments& e) {
      throw RpcError(kInvalidParams, e.what());
    }
    if (notification) return std::string();
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":" + result + "}";
  } catch (const RpcError& e) {
    record.outcome = "error " + std::to_string(e.code());
    record.detail = e.what();
    return ErrorBody(id, e.code(), e.what());
  } catch (const std::exception& e) {
    // Database failures and the like: the client learns that the call failed, the log
    // learns why.
    record.outcome = "error " + std::to_string(kInternalError);
    record.detail = e.what();
    return ErrorBody(id, kInternalError, "Internal error: the call could not be completed");
  }
}

HttpResponse RpcHandler::Handle(const HttpRequest& request, CallRecord* record) const {
  CallRecord local;
  CallRecord& rec = record ? *record : local;
  HttpResponse res;
  std::string_view path(request.target);
  if (size_t q = path.find('?'); q != std::string_view::npos) path = path.substr(0, q);

  if (path == "/health") {
    if (request.method != "GET" && request.method != "HEAD") {
      res.status = 405;
      res.allow = "GET, HEAD";
      res.body = "{\"error\":\"method not allowed\"}";
      return res;
    }
    res.body = "{\"status\":\"ok\"}";
    rec.outcome = "ok";
    return res;
  }
  constexpr std::string_view kRpc = "/rpc/";
  if (!path.starts_with(kRpc)) {
    res.status = 404;
    res.body = "{\"error\":\"not found\"}";
    return res;
  }
  if (path.substr(kRpc.size()) != kServerName) {
    res.status = 404;
    res.body = "{\"error\":\"this server does not host that server name\"}";
    return res;
  }
  if (request.method != "POST") {
    res.status = 405;
    res.allow = "POST";
    res.body = "{\"error\":\"method not allowed\"}";
    return res;
  }
  res.body = HandleRpc(request.body, rec);
  if (res.body.empty()) {
    res.status = 204;
    res.content_type.clear();
  }
  return res;
}

}  // namespace server
