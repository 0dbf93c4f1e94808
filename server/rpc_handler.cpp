#include "server/rpc_handler.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "planning/planning_date.h"
#include "platform/core/datetime.h"
#include "platform/core/utf8.h"
#include "platform/core/version.h"
#include "platform/data/packet_codec.h"
#include "protocol/remote_methods.h"
#include "protocol/service_answers.h"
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

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether a text is one JSON value (RFC 8259) in UTF-8, blanks around it and a byte
// order mark first allowed: json::accept's verdict, without its cost. Nesting is bounded
// by TooDeep before this runs.
class JsonCheck {
 public:
  explicit JsonCheck(std::string_view text) : s_(text) {}

  bool Valid() {
    if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3;
    Blanks();
    if (!Value()) return false;
    Blanks();
    return i_ == s_.size();
  }

 private:
  bool More() const { return i_ < s_.size(); }
  bool At(char c) const { return i_ < s_.size() && s_[i_] == c; }
  void Blanks() {
    while (i_ < s_.size() && Blank(s_[i_])) ++i_;
  }

  bool Value() {
    if (!More()) return false;
    switch (s_[i_]) {
      case '{':
        return Members('}');
      case '[':
        return Members(']');
      case '"':
        return String();
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number();
    }
  }

  bool Word(std::string_view word) {
    if (s_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  // An object's members or an array's elements, up to `end`.
  bool Members(char end) {
    ++i_;
    Blanks();
    if (At(end)) {
      ++i_;
      return true;
    }
    for (;;) {
      if (end == '}') {
        if (!At('"') || !String()) return false;
        Blanks();
        if (!At(':')) return false;
        ++i_;
        Blanks();
      }
      if (!Value()) return false;
      Blanks();
      if (At(',')) {
        ++i_;
        Blanks();
        continue;
      }
      if (!At(end)) return false;
      ++i_;
      return true;
    }
  }

  bool String() {
    ++i_;
    while (More()) {
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (!Escape()) return false;
      } else if (c < 0x80) {
        ++i_;
      } else if (!Utf8()) {
        return false;
      }
    }
    return false;
  }

  // At a backslash. A \u escape of a UTF-16 surrogate must be a high one followed by
  // the escape of a low one.
  bool Escape() {
    ++i_;
    if (!More()) return false;
    switch (s_[i_++]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    const int unit = Hex4();
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    if (s_.substr(i_, 2) != "\\u") return false;
    i_ += 2;
    const int low = Hex4();
    return low >= 0xDC00 && low <= 0xDFFF;
  }

  int Hex4() {
    if (s_.size() - i_ < 4) return -1;
    int value = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = s_[i_++];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  }

  // A character of more than one byte (RFC 3629: no overlong forms, no surrogates,
  // nothing past U+10FFFF).
  bool Utf8() {
    const size_t length = platform::Utf8SequenceLength(s_, i_);
    i_ += length;
    return length > 0;
  }

  bool Digits() {
    const size_t start = i_;
    while (More() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }

  bool Number() {
    const size_t start = i_;
    bool integer = true;
    if (At('-')) ++i_;
    if (At('0')) {
      ++i_;
    } else if (!More() || s_[i_] < '1' || s_[i_] > '9' || !Digits()) {
      return false;
    }
    if (At('.')) {
      integer = false;
      ++i_;
      if (!Digits()) return false;
    }
    if (At('e') || At('E')) {
      integer = false;
      ++i_;
      if (At('+') || At('-')) ++i_;
      if (!Digits()) return false;
    }
    // The library reads a number that is no 64-bit integer as a double, and refuses
    // one that overflows it.
    if (integer && i_ - start <= 18) return true;
    const std::string text(s_.substr(start, i_ - start));
    return std::isfinite(std::strtod(text.c_str(), nullptr));
  }

  std::string_view s_;
  size_t i_ = 0;
};

// In valid JSON text, past the string whose opening quote is at `i`.
size_t StringEnd(std::string_view text, size_t i) {
  for (++i; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] == '\\') ++i;
  }
  return i + 1;
}

// In valid JSON text, the end of the value that starts at `i` (blanks after it
// included): the ',' or the closing bracket that follows it.
size_t ValueEnd(std::string_view text, size_t i) {
  int depth = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      i = StringEnd(text, i);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') {
      if (depth == 0) break;
      --depth;
    }
    if (c == ',' && depth == 0) break;
    ++i;
  }
  return i;
}

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

// The text of a JSON string value as sent (quotes included), decoded.
std::string StringValue(std::string_view raw) {
  if (raw.find('\\') == std::string_view::npos) return std::string(raw.substr(1, raw.size() - 2));
  return json::parse(raw).get<std::string>();
}

// The members of the top-level object of a body that parsed as JSON, each with its
// value's text exactly as sent. A second member of one name is an invalid request: a
// proxy that reads the first "method" must see the call the server runs.
std::vector<std::pair<std::string, std::string_view>> Members(std::string_view body) {
  std::vector<std::pair<std::string, std::string_view>> members;
  size_t i = body.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const auto ws = [&] {
    while (i < body.size() && Blank(body[i])) ++i;
  };
  ws();
  if (i >= body.size() || body[i] != '{') return members;
  ++i;
  for (;;) {
    ws();
    if (i >= body.size() || body[i] != '"') break;  // '}' of an empty object
    const size_t key_start = i;
    i = StringEnd(body, i);
    std::string key = StringValue(body.substr(key_start, i - key_start));
    ws();
    ++i;  // ':'
    ws();
    const size_t value_start = i;
    i = ValueEnd(body, i);
    members.emplace_back(std::move(key), TrimEnd(body.substr(value_start, i - value_start)));
    if (i >= body.size() || body[i] != ',') break;
    ++i;
  }
  return members;
}

// The elements of a valid JSON array's text, each as sent: decoded by the argument's
// kind, so a change packet is read from its text once, without a tree in between.
std::vector<std::string_view> ElementsOf(std::string_view text) {
  std::vector<std::string_view> elements;
  size_t i = 1;  // past '['
  for (;;) {
    while (i < text.size() && Blank(text[i])) ++i;
    if (i >= text.size() || text[i] == ']') break;  // an empty array
    const size_t start = i;
    i = ValueEnd(text, i);
    elements.push_back(TrimEnd(text.substr(start, i - start)));
    if (i >= text.size() || text[i] != ',') break;
    ++i;
  }
  return elements;
}

// The first character of a valid JSON text past a byte order mark and blanks.
char FirstToken(std::string_view body) {
  size_t i = body.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (i < body.size() && Blank(body[i])) ++i;
  return i < body.size() ? body[i] : '\0';
}

// U+0000 ends a text in PostgreSQL's C interface and in many tools, so a code with one
// would be stored or matched as its first part; no text of a call may hold one. A valid
// JSON text can only write it as the escape \u0000.
bool HoldsNul(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (text[i + 1] == 'u' && text.substr(i + 2, 4) == "0000") return true;
    ++i;  // the escaped character, which may be a backslash
  }
  return false;
}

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
        args.emplace_back(StringValue(p[i]));
        break;
      case protocol::ArgKind::PlanningDate:
        if (!p[i].starts_with('"')) {
          throw RpcError(kInvalidParams, where + " must be an ISO 8601 date text");
        }
        try {
          args.emplace_back(platform::FromIsoText(StringValue(p[i])));
          // A month the calendar has no next month for cannot be planned or counted.
          planning::NextPlanningDate(args.back().AsDateTime());
        } catch (const platform::EConvertError& e) {
          throw RpcError(kInvalidParams, where + ": " + e.what());
        }
        break;
      case protocol::ArgKind::ChangePacket:
        if (!p[i].starts_with('{')) throw RpcError(kInvalidParams, where + " must be an object");
        // Counted before decoding: a packet over the bound costs no more work.
        for (const auto& [key, raw] : Members(p[i])) {
          if (key == "changes" && raw.starts_with('[')) {
            PlanningService::CheckChangeCount(ElementsOf(raw).size());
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
  return "{\"status\":\"ok\",\"data\":" + platform::EncodeDataPacket(packet) + "}";
}

const std::string kOkNull = "{\"status\":\"ok\",\"data\":null}";

// What each method of the table runs, its arguments already read and checked.
struct Binding {
  std::string_view name;
  Run run;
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
     }},
    {"GetPlanEquipOper",
     [](PlanningService& s, const Args& a, const Caller&) {
       return Ok(s.GetPlanEquipOper(a[0].AsString(), a[1].AsDateTime()));
     }},
    {"GetHistPlanEquip",
     [](PlanningService& s, const Args& a, const Caller&) {
       return Ok(s.GetHistPlanEquip(a[0].AsString(), a[1].AsDateTime(), a[2].AsString(),
                                    a[3].AsString(), a[4].AsString()));
     }},
};

struct Method {
  const protocol::RemoteMethod* remote;  // null: takes any arguments and reads none
  Run run;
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
      m.emplace(std::string(remote.name), Method{&remote, found->run});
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
  const std::string login = StringValue(p[0]);
  record.login = login.substr(0, 64);
  const PlanningService::SignedIn in = service.SignIn(login, StringValue(p[1]), peer);
  record.login = in.account.login;
  const json data = {{"token", in.token},
                     {"login", in.account.login},
                     {"name", in.account.name},
                     {"role", RoleName(in.account.role)},
                     {"teams", in.account.teams},
                     {"idle_s", service.session_limits().idle.count()},
                     {"lifetime_s", service.session_limits().lifetime.count()}};
  return "{\"status\":\"ok\",\"data\":" +
         data.dump(-1, ' ', false, json::error_handler_t::replace) + "}";
}

}  // namespace

std::string RpcHandler::HandleRpc(std::string_view body, CallRecord& record,
                                  std::string_view authorization, const std::string& peer) const {
  std::string id = "null";
  try {
    if (TooDeep(body)) throw RpcError(kParseError, "Parse error: nesting too deep");
    // Checked whole without building it: only the arguments are needed as values, and
    // each member's text is read directly from the body.
    if (!JsonCheck(body).Valid()) throw RpcError(kParseError, "Parse error: malformed JSON");
    const char first = FirstToken(body);
    if (first != '{') {
      throw RpcError(kInvalidRequest, first == '[' ? "Invalid request: batches are not supported"
                                                   : "Invalid request: not an object");
    }
    const auto members = Members(body);
    // A set, not a pass over the earlier members: a body may hold a million of them.
    std::unordered_set<std::string_view> seen;
    seen.reserve(members.size());
    for (const auto& [key, raw] : members) {
      if (!seen.insert(key).second) {
        throw RpcError(kInvalidRequest,
                       "Invalid request: the member \"" + key.substr(0, 64) + "\" is given twice");
      }
    }
    const auto member = [&members](std::string_view name) -> std::optional<std::string_view> {
      for (const auto& [key, raw] : members) {
        if (key == name) return raw;
      }
      return std::nullopt;
    };
    const auto raw_id = member("id");
    const bool notification = !raw_id;
    if (!notification) {
      const char c = raw_id->front();
      if (c != '"' && c != 'n' && c != '-' && (c < '0' || c > '9')) {
        throw RpcError(kInvalidRequest, "Invalid request: id must be a number, a string or null");
      }
      // Echoed as sent: a number read and written again may change its spelling (1.50,
      // 1e2) or lose digits.
      id = std::string(*raw_id);
      record.id = id;
    }
    const auto version = member("jsonrpc");
    if (!version || !version->starts_with('"') || StringValue(*version) != "2.0") {
      throw RpcError(kInvalidRequest, "Invalid request: jsonrpc must be \"2.0\"");
    }
    const auto method = member("method");
    if (!method || !method->starts_with('"')) {
      throw RpcError(kInvalidRequest, "Invalid request: method must be a string");
    }
    const std::string name = StringValue(*method);
    record.method = name.substr(0, 64);
    std::vector<std::string_view> params;
    if (const auto raw_params = member("params")) {
      if (!raw_params->starts_with('[')) {
        throw RpcError(raw_params->starts_with('{') ? kInvalidParams : kInvalidRequest,
                       "params must be an array of positional arguments");
      }
      params = ElementsOf(*raw_params);
    }
    // Every argument, also where the service would ignore it.
    for (size_t i = 0; i < params.size(); ++i) {
      if (HoldsNul(params[i])) {
        throw RpcError(kInvalidParams,
                       "argument " + std::to_string(i + 1) + ": a text holds the character U+0000");
      }
    }
    const auto& methods = Methods();
    const auto m = methods.find(name);
    const bool session_call = name == protocol::kSignInMethod || name == protocol::kSignOutMethod;
    if (m == methods.end() && !session_call) {
      throw RpcError(kMethodNotFound, "Method not found: " + record.method);
    }

    const std::string_view token = BearerToken(authorization);
    std::string result;
    try {
      if (session_call) {
        result = SessionCall(service_, name, params, token, peer, record);
      } else {
        const Method& call = m->second;
        Caller caller;
        // The connection check reads nothing and needs no session.
        if (call.remote) {
          caller = service_.Authenticate(token);
          record.login = caller.login;
        }
        caller.address = peer;  // where the plan history says a change came from
        result =
            call.run(service_, call.remote ? DecodeArgs(*call.remote, params) : Args{}, caller);
      }
      record.outcome = "ok";
    } catch (const SessionRequired& e) {
      record.outcome = "error " + std::to_string(kSessionRequired);
      record.detail = "no valid session";
      return ErrorBody(id, kSessionRequired, e.what());
    } catch (const ServiceRefusal& e) {
      record.outcome = "refused";
      if (session_call) record.detail = e.what();
      json msg = e.what();
      result = "{\"status\":\"error\",\"message\":" + msg.dump() + "}";
    } catch (const BadArguments& e) {
      throw RpcError(kInvalidParams, e.what());
    } catch (const ServiceUnavailable& e) {
      const int code =
          dynamic_cast<const ServiceOutcomeUnknown*>(&e) ? kOutcomeUnknown : kUnavailable;
      record.outcome = "error " + std::to_string(code);
      record.detail = e.detail();
      return ErrorBody(id, code, e.what());
    }
    if (notification) return std::string();
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"result\":" + result + "}";
  } catch (const RpcError& e) {
    record.outcome = "error " + std::to_string(e.code());
    record.detail = e.what();
    return ErrorBody(id, e.code(), e.what());
  } catch (const MustWait&) {
    throw;  // to be run again where it may wait
  } catch (const std::exception& e) {
    // Database failures and the like: the client learns that the call failed, the log
    // learns why.
    record.outcome = "error " + std::to_string(kInternalError);
    record.detail = e.what();
    return ErrorBody(id, kInternalError, messages::kInternalFailure);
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

}  // namespace server
