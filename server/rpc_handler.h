// RpcHandler: the whole request handling of planner-server as a function from an HTTP
// request to an HTTP response, with no transport of its own, so tests and fuzzers call
// it directly.
//
//   GET  /health                    200 {"status":"ok","version":...,"schema_version":N,
//                                       "database":"reachable","uptime_s":N},
//                                   200 {"status":"degraded",...} while writes
//                                   fail for lack of disk space, 503 when the database
//                                   was removed
//   POST /rpc/<ServerName>          JSON-RPC 2.0 call of a method of the service
//   POST /rpc/<other name>          404
//   anything else                   404, or 405 for a known path with the wrong method
//
// A call's result is the result envelope {"status":"ok","data":<packet or null>} or
// {"status":"error","message":...} for a refusal. Calls that cannot be made get a
// JSON-RPC error object: -32700 parse error, -32600 invalid request, -32601 unknown
// method, -32602 invalid params, -32603 internal error (details only in the log).
// JSON-RPC answers use HTTP 200; a notification (no "id") is run and answered 204.
//
// Sessions (protocol/service_answers.h): once the database holds an account, every
// method needs the token of a valid session in `Authorization: Bearer`, else it answers
// the JSON-RPC error kSessionRequiredCode; session.signIn and the connection check
// rpc.ping need none. Writes are checked against the caller's role and teams.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/remote_methods.h"
#include "server/planning_service.h"

namespace server {

struct HttpRequest {
  HttpRequest() = default;
  HttpRequest(std::string m, std::string t, std::string b = {}, std::string auth = {},
              std::string from = {})
      : method(std::move(m)),
        target(std::move(t)),
        body(std::move(b)),
        authorization(std::move(auth)),
        peer(std::move(from)) {}

  std::string method;  // "GET", "POST", ...
  std::string target;  // path and query, as on the request line
  std::string body;
  std::string authorization;  // the Authorization header's value, if any
  std::string peer;           // the client's address, for the sign-in throttle
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::string allow;  // for 405: the methods the path accepts
};

// What one request was, for the server's log line. Holds no argument values.
struct CallRecord {
  std::string method;   // the JSON-RPC method, or empty
  std::string id;       // the JSON-RPC id as JSON text, or empty
  std::string outcome;  // "ok", "refused", "error -32602", ...
  std::string detail;   // internal failure text, for the log only
  std::string login;    // the signed-in account that made the call, or empty
};

// What /health tells beside the database's state: fixed at the server's start.
struct HealthFacts {
  int schema_version = 0;  // of the database, once the server brought it up to date
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// The body of a healthy /health: the facts, the program's version, whether the database
// was reachable when last used ("reachable", or "unreachable" when every idle connection
// was found lost) and the whole seconds since the start.
std::string HealthyBody(const HealthFacts& facts, bool database_reachable,
                        std::chrono::steady_clock::time_point now);

class RpcHandler {
 public:
  static constexpr std::string_view kServerName = protocol::kServerName;

  // The service must outlive the handler. Handle may be called from many threads at
  // once.
  explicit RpcHandler(PlanningService& service, HealthFacts facts = {})
      : service_(service), facts_(facts) {}

  HttpResponse Handle(const HttpRequest& request, CallRecord* record = nullptr) const;

  // Handle, run inside PlanningService::WithoutWaiting: the answer of a request that
  // needs no wait (everything but calls, and the calls that find the database free at
  // once), or nothing, and then nothing of the request was done and `record` is
  // untouched. For the network loops, which must never wait.
  std::optional<HttpResponse> HandleWithoutWaiting(const HttpRequest& request,
                                                   CallRecord& record) const;

  // The JSON-RPC part alone: the body of a call in, the body of the answer out (empty
  // for a notification).
  // `authorization` is the Authorization header's value, `peer` the client's address.
  std::string HandleRpc(std::string_view body, CallRecord& record,
                        std::string_view authorization = {}, const std::string& peer = {}) const;

 private:
  // The answer to /health: the service's state for a balancer (200 or 503) with why.
  HttpResponse HandleHealth(const HttpRequest& request, CallRecord& rec) const;

  PlanningService& service_;
  HealthFacts facts_;
};

}  // namespace server
