// RequestGuard: refuses, from its header alone, a request a web browser could have sent
// on behalf of a page that is not this service's, before any of its body is read:
//
//   - an Origin header that is not in the configured list (a browser sends one on
//     every cross-site POST; a program that is no browser sends none). The list is
//     empty by default, so any Origin is refused: 403;
//   - a body declared as a form or as plain text (application/x-www-form-urlencoded,
//     multipart/form-data, text/plain: what a page may send to another site without
//     asking it first): 415;
//   - a Host header that names something other than this server: a configured name,
//     the address the connection arrived at, or loopback (localhost, 127.0.0.0/8,
//     [::1]), with or without a port. A page whose name an attacker has pointed at this
//     server (DNS rebinding) carries its own name there: 403. A request without a Host
//     header comes from no browser and passes.
//
// /health is never refused, so a load balancer's check needs none of this. A JSON body
// with or without a Content-Type, without an Origin, is served as it always was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace server {

struct RequestGuardOptions {
  // Origins a browser page may call from, as a browser writes them:
  // "scheme://host[:port]", compared without regard to case.
  std::vector<std::string> allowed_origins;
  // Further names (or addresses) the Host header may give for this server, without a
  // port: the name clients and a load balancer in front use. Compared without regard to
  // case.
  std::vector<std::string> server_names;
};

// One header field of the request: how many times it came, and its first value.
struct GuardField {
  int count = 0;
  std::string_view value;
};

struct GuardRequest {
  std::string_view target;  // path and query, as on the request line
  GuardField origin;
  GuardField content_type;
  GuardField host;
  // The local address of the connection ("10.0.0.11", "::1"): the listen address, or for
  // a wildcard listen the interface the client reached.
  std::string_view local_address;
};

struct GuardVerdict {
  int status = 0;      // 0: served; else the HTTP status of the refusal
  const char* reason;  // for the answer's body and the log; empty when served
};

// Decides from the header alone; pure and cheap (no allocation on the served path).
GuardVerdict CheckRequest(const GuardRequest& request, const RequestGuardOptions& options);

// True for an IPv4 address in 127.0.0.0/8, ::1, or an IPv4-mapped 127/8 address, as text
// ("127.0.0.1", "::1", "::ffff:127.0.0.2"); false for anything else, names included.
bool IsLoopbackAddress(std::string_view text);

// Adds the comma-separated items of `list` to `into`, trimmed, empty ones dropped; for
// options that may be given once with a list or several times.
void AppendList(std::string_view list, std::vector<std::string>& into);

}  // namespace server
