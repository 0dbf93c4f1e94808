/*
 * Hands the platform two callbacks that each write one line to standard error. Both capture the
 * `program` pointer, not its text, so the string must outlive them, as a literal does.
 */
#include "host/service_log.h"

#include <iostream>
#include <string>

#include "platform/net/call_trace.h"
#include "platform/sql/sql_failure.h"

namespace host {

void LogDatabaseFailures(const char* program) {
  platform::SetDatabaseFailureLog([program](const std::string& what) {
    std::cerr << program << ": falha do banco de dados: " << what << "\n";
  });
}

void LogServiceConnections(const char* program) {
  platform::SetConnectObserver([program](const std::string& address, const std::string& server) {
    std::cerr << program << ": serviço em " << address << ": "
              << (server.empty() ? std::string("(não disse a versão)") : server) << "\n";
  });
}

}  // namespace host
