#include "host/service_log.h"

#include <iostream>
#include <string>

#include "platform/net/call_trace.h"

namespace host {

void LogServiceConnections(const char* program) {
  platform::SetConnectObserver([program](const std::string& address, const std::string& server) {
    std::cerr << program << ": serviço em " << address << ": "
              << (server.empty() ? std::string("(não disse a versão)") : server) << "\n";
  });
}

}  // namespace host
