#include "server/rpc_handler.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "planning/planning_date.h"
#include "platform/core/datetime.h"
#include "platform/core/version.h"
#include "platform/data/packet_codec.h"
#include "protocol/remote_methods.h"
#include "protocol/result_envelope.h"
#include "protocol/service_answers.h"
#include "server/call_scanner.h"
#include "server/messages.h"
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
// Implementation-defined server error: the database cannot take the call now.
constexpr int kUnavailable = -32000;
constexpr int kOutcomeUnknown = protocol::kOutcomeUnknownCode;
constexpr int kSessionRequired = protocol::kSessionRequiredCode;

// A call answered with a JSON-RPC error: `message` goes to the client, `detail` to the
// log (the message itself unless told otherwise).
class RpcError : public std::exception {
 public:
  RpcError(int code, std::string message)
      : code_(code), message_(std::move(message)), detail_(message_) {}
  RpcError(int code, std::string message, std::string detail)
      : code_(code), message_(std::move(message)), detail_(std::move(detail)) {}
  int code() const { return code_; }
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& detail() const { return detail_; }

 private:
  int code_;
  std::string message_;
  std::string detail_;
};

std::string ErrorBody(const std::string& id, int code, const std::string& message) {
  const json text = message;
  return "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"error\":{\"code\":" + std::to_string(code) +
         ",\"message\":" + text.dump(-1, ' ', false, json::error_handler_t::replace) + "}}";
}

using Params = const std::vector<std::string_view>&;
using Args = std::vector<platform::Variant>;
using Run = std::string (*)(PlanningService&, const Args&, const Caller&);

// A call's arguments read by the remote method table, first to last: text as text, a
// planning date from its ISO text, a change packet validated completely.
Args DecodeArgs(const protocol::RemoteMethod& method, Params p) {
  const size_t n = method.args.size();
  if (p.size() != n) {
    throw RpcError(kInvalidParams, "expected " + std::to_string(n) + " argument" +
                                       (n == 1 ? "" : "s") + ", got " + std::to_string(p.size()));
  }
  Args args;
  args.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const protocol::RemoteArg& arg = method.args[i];
    const std::string where =
        "argument " + std::to_string(i + 1) + " (" + std::string(arg.name) + ")";
    switch (arg.kind) {
      case protocol::ArgKind::Text:
        if (!p[i].starts_with('"')) throw RpcError(kInvalidParams, where + " must be a string");
        args.emplace_back(scan::StringValue(p[i]));
        break;
      case protocol::ArgKind::PlanningDate:
        if (!p[i].starts_with('"')) {
          throw RpcError(kInvalidParams, where + " must be an ISO 8601 date text");
        }
        try {
          args.emplace_back(platform::FromIsoText(scan::StringValue(p[i])));
          // A month the calendar has no next month for cannot be planned or counted.
          planning::NextPlanningDate(args.back().AsDateTime());
        } catch (const platform::EConvertError& e) {
          throw RpcError(kInvalidParams, where + ": " + e.what());
        }
        break;
      case protocol::ArgKind::ChangePacket:
        if (!p[i].starts_with('{')) throw RpcError(kInvalidParams, where + " must be an object");
        // Counted before decoding: a packet over the bound costs no more work.
        for (const auto& [key, raw] : scan::Members(p[i])) {
          if (key == "changes" && raw.starts_with('[')) {
            PlanningService::CheckChangeCount(scan::CountElements(raw));
          }
        }
        try {
          args.emplace_back(platform::DecodeChangePacket(p[i]));
        } catch (const platform::EPacketError& e) {
          throw RpcError(kInvalidParams, where + ": " + e.what());
        }
        break;
    }
  }
  return args;
}

std::string Ok(const DataPacket& packet) {
  return protocol::OkEnvelopeText(platform::EncodeDataPacket(packet));
}

const std::string kOkNull = protocol::OkEnvelopeText();

// What each method of the table runs, its arguments already read and checked, and
// whether it may change the database (a caller's session is then checked before it
// runs; a read's check may go with its first statement).
struct Binding {
  std::string_view name;
  Run run;
  bool writes = false;
};

constexpr Binding kBindings[] = {
    {"GetDataAtual",
     [](PlanningService& s, const Args&, const Caller&) { return Ok(s.GetDataAtual()); }},
    {"GetDiasUteis", [](PlanningService& s, const Args& a,
                        const Caller&) { return Ok(s.GetDiasUteis(a[0].AsDateTime())); }},
    {"GetTempPlanOper",
     [](PlanningService& s, const Args& a, const Caller&) {
       return Ok(s.GetTempPlanOper(a[0].AsString(), a[1].AsDateTime()));
     }},
    {"GetPlanEquip",
     [](PlanningService& s, const Args& a, const Caller&) {
       return Ok(s.GetPlanEquip(a[0].AsString(), a[1].AsDateTime()));
     }},
    {"GetPlanOper",
     [](PlanningService& s, const Args& a, const Caller&) {
       return Ok(s.GetPlanOper(a[0].AsString(), a[1].AsDateTime()));
     }},
    {"GetVd_PlanOper",
     [](PlanningService& s, const Args& a, const Caller&) {
       return Ok(s.GetVd_PlanOper(a[0].AsString(), a[1].AsDateTime(), a[2].AsString()));
     }},
    {"SetPlanOper",
     [](PlanningService& s, const Args& a, const Caller& caller) {
       s.SetPlanOper(a[0].AsChangePacket(), caller);
       return kOkNull;
     },
     true},
    {"GetPlanEquipOper",
     [](PlanningService& s, const Args& a, const Caller&) {
       return Ok(s.GetPlanEquipOper(a[0].AsString(), a[1].AsDateTime()));
     }},
    {"GetHistPlanEquip",
     [](PlanningService& s, const Args& a, const Caller&) {
       return Ok(s.GetHistPlanEquip(a[0].AsString(), a[1].AsDateTime(), a[2].AsString(),
                                    a[3].AsString(), a[4].AsString()));
     }},
    {"GetAusenciaOper",
     [](PlanningService& s, const Args& a, const Caller&) {
       return Ok(s.GetAusenciaOper(a[0].AsString(), a[1].AsDateTime()));
     }},
    {"SetAusencias",
     [](PlanningService& s, const Args& a, const Caller& caller) {
       return Ok(s.SetAusencias(a[0].AsString(), caller));
     },
     true},
    {"GetPlanProcOper",
     [](PlanningService& s, const Args& a, const Caller&) {
       return Ok(s.GetPlanProcOper(a[0].AsString(), a[1].AsDateTime(), a[2].AsString()));
     }},
    {"GetTendPlanEquip",
     [](PlanningService& s, const Args& a, const Caller&) {
       return Ok(s.GetTendPlanEquip(a[0].AsString(), a[1].AsDateTime(), a[2].AsString()));
     }},
};

struct Method {
  const protocol::RemoteMethod* remote;  // null: takes any arguments and reads none
  Run run;
  bool writes = false;
};

// The table's methods with what they run, plus the client's connection check.
// Every method of the table must have exactly one binding and no binding may lack a
// method: a mismatch is a build of the server that cannot serve, refused on first use.
const std::unordered_map<std::string, Method>& Methods() {
  static const std::unordered_map<std::string, Method> methods = [] {
    std::unordered_map<std::string, Method> m;
    for (const protocol::RemoteMethod& remote : protocol::RemoteMethods()) {
      const Binding* found = nullptr;
      for (const Binding& b : kBindings) {
        if (b.name == remote.name) found = &b;
      }
      if (!found) {
        throw std::logic_error("no handler for the remote method " + std::string(remote.name));
      }
      m.emplace(std::string(remote.name), Method{&remote, found->run, found->writes});
    }
    if (m.size() != std::size(kBindings)) {
      throw std::logic_error("a handler is bound to a method the remote method table lacks");
    }
    // The connection check of the client: answers without touching the database.
    m.emplace("rpc.ping", Method{nullptr, [](PlanningService&, const Args&, const Caller&) {
                                   return kOkNull;
                                 }});
    return m;
  }();
  return methods;
}

// The token of an `Authorization: Bearer <token>` value; empty for any other value.
std::string_view BearerToken(std::string_view header) {
  constexpr std::string_view kScheme = "bearer ";
  if (header.size() <= kScheme.size()) return {};
  for (size_t i = 0; i < kScheme.size(); ++i) {
    const char c = header[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return {};
  }
  header.remove_prefix(kScheme.size());
  while (!header.empty() && (header.front() == ' ' || header.front() == '\t')) {
    header.remove_prefix(1);
  }
  while (!header.empty() && (header.back() == ' ' || header.back() == '\t'))
    header.remove_suffix(1);
  return header;
}

// session.signIn [login, password] and session.signOut [] (protocol/service_answers.h).
std::string SessionCall(PlanningService& service, std::string_view name, Params p,
                        std::string_view token, const std::string& peer, CallRecord& record) {
  if (name == protocol::kSignOutMethod) {
    service.SignOut(token);
    return kOkNull;
  }
  if (p.size() != 2 || !p[0].starts_with('"') || !p[1].starts_with('"')) {
    throw RpcError(kInvalidParams, "expected 2 string arguments (login, password)");
  }
  const std::string login = scan::StringValue(p[0]);
  record.login = login.substr(0, 64);
  const PlanningService::SignedIn in = service.SignIn(login, scan::StringValue(p[1]), peer);
  record.login = in.account.login;
  const json data = {{"token", in.token},
                     {"login", in.account.login},
                     {"name", in.account.name},
                     {"role", RoleName(in.account.role)},
                     {"teams", in.account.teams},
                     {"idle_s", service.session_limits().idle.count()},
                     {"lifetime_s", service.session_limits().lifetime.count()}};
  return protocol::OkEnvelopeText(data.dump(-1, ' ', false, json::error_handler_t::replace));
}

// A call as its body names it. The id is the JSON text sent, echoed as sent: a number
// read and written again may change its spelling (1.50, 1e2) or lose digits.
struct Call {
  std::string id = "null";  // "null" also for a notification, which has none
  bool notification = true;
  std::string name;
  std::vector<std::string_view> params;  // slices of the body, each as sent
};

using Members = std::vector<std::pair<std::string, std::string_view>>;

// The members of a request object, each given once; `holds_nul` whether any string of
// the body holds a U+0000. Throws RpcError for a body that is no JSON, nested too deep,
// no single object, or names a member twice.
Members RequestMembers(std::string_view body, bool& holds_nul) {
  // Checked whole without building it, in one pass: only the arguments are needed as
  // values, and each member's text is read directly from the body.
  const scan::BodyCheck check = scan::CheckBody(body);
  if (check.verdict == scan::BodyCheck::Verdict::TooDeep) {
    throw RpcError(kParseError, "Parse error: nesting too deep");
  }
  if (check.verdict == scan::BodyCheck::Verdict::Malformed) {
    throw RpcError(kParseError, "Parse error: malformed JSON");
  }
  holds_nul = check.holds_nul;
  const char first = scan::FirstToken(body);
  if (first != '{') {
    throw RpcError(kInvalidRequest, first == '[' ? "Invalid request: batches are not supported"
                                                 : "Invalid request: not an object");
  }
  Members members = scan::Members(body);
  // A set, not a pass over the earlier members: a body may hold a million of them.
  std::unordered_set<std::string_view> seen;
  seen.reserve(members.size());
  for (const auto& [key, raw] : members) {
    if (!seen.insert(key).second) {
      throw RpcError(kInvalidRequest,
                     "Invalid request: the member \"" + key.substr(0, 64) + "\" is given twice");
    }
  }
  return members;
}

std::optional<std::string_view> Member(const Members& members, std::string_view name) {
  for (const auto& [key, raw] : members) {
    if (key == name) return raw;
  }
  return std::nullopt;
}

// The positional arguments of `raw_params`, none holding a U+0000, also where the
// service would ignore it; each looked at only when the body holds one somewhere.
std::vector<std::string_view> RequestParams(std::string_view raw_params, bool holds_nul) {
  if (!raw_params.starts_with('[')) {
    throw RpcError(raw_params.starts_with('{') ? kInvalidParams : kInvalidRequest,
                   "params must be an array of positional arguments");
  }
  std::vector<std::string_view> params = scan::ElementsOf(raw_params);
  for (size_t i = 0; holds_nul && i < params.size(); ++i) {
    if (scan::HoldsNul(params[i])) {
      throw RpcError(kInvalidParams,
                     "argument " + std::to_string(i + 1) + ": a text holds the character U+0000");
    }
  }
  return params;
}

// A JSON-RPC 2.0 request read from its body into `call`, filled as it is read so that a
// refusal after the id answers to that id; `record` learns the id and method. Throws
// RpcError for a body that is no valid single call or holds a U+0000 in an argument.
void ParseRequest(std::string_view body, Call& call, CallRecord& record) {
  bool holds_nul = false;
  const Members members = RequestMembers(body, holds_nul);
  if (const auto raw_id = Member(members, "id")) {
    const char c = raw_id->front();
    if (c != '"' && c != 'n' && c != '-' && (c < '0' || c > '9')) {
      throw RpcError(kInvalidRequest, "Invalid request: id must be a number, a string or null");
    }
    call.notification = false;
    call.id = std::string(*raw_id);
    record.id = call.id;
  }
  const auto version = Member(members, "jsonrpc");
  if (!version || !version->starts_with('"') || scan::StringValue(*version) != "2.0") {
    throw RpcError(kInvalidRequest, "Invalid request: jsonrpc must be \"2.0\"");
  }
  const auto method = Member(members, "method");
  if (!method || !method->starts_with('"')) {
    throw RpcError(kInvalidRequest, "Invalid request: method must be a string");
  }
  call.name = scan::StringValue(*method);
  record.method = call.name.substr(0, 64);
  if (const auto raw_params = Member(members, "params"))
    call.params = RequestParams(*raw_params, holds_nul);
}

// A method of the table (or the connection check) run for the caller of `token`.
std::string RunMethod(PlanningService& service, const Method& method, Params params,
                      std::string_view token, const std::string& peer, CallRecord& record) {
  Caller caller;
  // The session check and the call share one connection and read transaction.
  PlanningService::CallScope scope(service);
  // The connection check reads nothing and needs no session.
  if (method.remote && method.writes) {
    caller = service.Authenticate(token);
    record.login = caller.login;
  }
  caller.address = peer;  // where the plan history says a change came from
  if (!method.remote || method.writes) {
    return method.run(service, method.remote ? DecodeArgs(*method.remote, params) : Args{}, caller);
  }
  // A read: its answer is kept only once the caller's check has passed.
  service.AuthenticateReader(token);
  std::string result;
  try {
    result = method.run(service, DecodeArgs(*method.remote, params), caller);
  } catch (...) {
    // A refusal of the session comes first, whatever else went wrong.
    service.FinishAuthentication(false);
    throw;
  }
  record.login = service.FinishAuthentication(true).login;
  return result;
}

// The call run: its result, the envelope of its data or of the service's refusal, and
// record.outcome set. Throws RpcError for a call that cannot be made (unknown method,
// bad arguments, no session, the database unavailable); MustWait and other failures
// pass through.
std::string Dispatch(PlanningService& service, const Call& call, std::string_view token,
                     const std::string& peer, CallRecord& record) {
  const auto& methods = Methods();
  const auto m = methods.find(call.name);
  const bool session_call =
      call.name == protocol::kSignInMethod || call.name == protocol::kSignOutMethod;
  if (m == methods.end() && !session_call) {
    throw RpcError(kMethodNotFound, "Method not found: " + record.method);
  }
  try {
    std::string result = session_call
                             ? SessionCall(service, call.name, call.params, token, peer, record)
                             : RunMethod(service, m->second, call.params, token, peer, record);
    record.outcome = "ok";
    return result;
  } catch (const SessionRequired& e) {
    throw RpcError(kSessionRequired, e.what(), "no valid session");
  } catch (const ServiceRefusal& e) {
    record.outcome = "refused";
    if (session_call) record.detail = e.what();
    return protocol::ErrorEnvelopeText(e.what());
  } catch (const BadArguments& e) {
    throw RpcError(kInvalidParams, e.what());
  } catch (const ServiceUnavailable& e) {
    const int code =
        dynamic_cast<const ServiceOutcomeUnknown*>(&e) ? kOutcomeUnknown : kUnavailable;
    throw RpcError(code, e.what(), e.detail());
  }
}

}  // namespace

std::string RpcHandler::HandleRpc(std::string_view body, CallRecord& record,
                                  std::string_view authorization, const std::string& peer) const {
  Call call;
  try {
    ParseRequest(body, call, record);
    const std::string result = Dispatch(service_, call, BearerToken(authorization), peer, record);
    if (call.notification) return std::string();
    return "{\"jsonrpc\":\"2.0\",\"id\":" + call.id + ",\"result\":" + result + "}";
  } catch (const RpcError& e) {
    record.outcome = "error " + std::to_string(e.code());
    record.detail = e.detail();
    return ErrorBody(call.id, e.code(), e.what());
  } catch (const MustWait&) {
    throw;  // to be run again where it may wait
  } catch (const std::exception& e) {
    // Database failures and the like: the client learns that the call failed, the log
    // learns why.
    record.outcome = "error " + std::to_string(kInternalError);
    record.detail = e.what();
    return ErrorBody(call.id, kInternalError, messages::kInternalFailure);
  }
}

std::optional<HttpResponse> RpcHandler::HandleWithoutWaiting(const HttpRequest& request,
                                                             CallRecord& record) const {
  // Spares the parse of a call that would only find it must wait.
  if (request.method == "POST" && !service_.RunsCallsWithoutWaiting()) return std::nullopt;
  PlanningService::WithoutWaiting scope;
  CallRecord attempt;
  try {
    HttpResponse res = Handle(request, &attempt);
    record = std::move(attempt);
    return res;
  } catch (const MustWait&) {
    return std::nullopt;
  }
}

std::string HealthyBody(const HealthFacts& facts, bool database_reachable,
                        std::chrono::steady_clock::time_point now) {
  const auto uptime = std::chrono::duration_cast<std::chrono::seconds>(now - facts.started);
  return json{{"status", "ok"},
              {"version", platform::ProgramVersion()},
              {"schema_version", facts.schema_version},
              {"database", database_reachable ? "reachable" : "unreachable"},
              {"uptime_s", std::max<long long>(0, uptime.count())}}
      .dump();
}

HttpResponse RpcHandler::Handle(const HttpRequest& request, CallRecord* record) const {
  CallRecord local;
  CallRecord& rec = record ? *record : local;
  std::string_view path(request.target);
  if (size_t q = path.find('?'); q != std::string_view::npos) path = path.substr(0, q);
  if (path == "/health") return HandleHealth(request, rec);
  HttpResponse res;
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
  res.body = HandleRpc(request.body, rec, request.authorization, request.peer);
  if (res.body.empty()) {
    res.status = 204;
    res.content_type.clear();
  }
  return res;
}

HttpResponse RpcHandler::HandleHealth(const HttpRequest& request, CallRecord& rec) const {
  HttpResponse res;
  if (request.method != "GET" && request.method != "HEAD") {
    res.status = 405;
    res.allow = "GET, HEAD";
    res.body = "{\"error\":\"method not allowed\"}";
    return res;
  }
  if (const auto problem = service_.Health()) {
    // A balancer takes the instance out; an administrator reads why.
    res.status = 503;
    res.body = "{\"status\":\"error\",\"message\":" +
               json(*problem).dump(-1, ' ', false, json::error_handler_t::replace) + "}";
    rec.outcome = "unhealthy";
    rec.detail = *problem;
    return res;
  }
  if (const auto degraded = service_.Degraded()) {
    // Still serving reads: a balancer keeps the instance (200), a monitor reads why.
    res.body = "{\"status\":\"degraded\",\"message\":" +
               json(*degraded).dump(-1, ' ', false, json::error_handler_t::replace) + "}";
    rec.outcome = "degraded";
    rec.detail = *degraded;
    return res;
  }
  res.body = HealthyBody(facts_, service_.DatabaseReachable(), std::chrono::steady_clock::now());
  rec.outcome = "ok";
  return res;
}

}  // namespace server
