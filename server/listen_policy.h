// Where planner-server may listen. A loopback address (127.0.0.0/8, ::1) is reachable
// only from this machine and is always allowed. Any other address puts every plan within
// reach of the network, and is allowed only when calls need a sign-in over an encrypted
// connection, or when the administrator says --insecure, which is then warned about at
// every start.
#pragma once

#include <string>

namespace server {

struct ListenSecurity {
  bool insecure = false;  // --insecure: the administrator accepts an open service
  bool accounts = false;  // every call needs a signed-in account
  bool tls = false;       // connections are encrypted
};

struct ListenDecision {
  bool allowed = true;
  // Why it is refused, or the warning for an allowed open listen; empty for loopback.
  std::string message;
};

// `address` as given to --listen ("127.0.0.1", "0.0.0.0", "::"); text that is no address
// is allowed here (binding it fails with its own message).
ListenDecision DecideListen(const std::string& address, const ListenSecurity& security);

}  // namespace server
