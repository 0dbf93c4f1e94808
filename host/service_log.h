// The hosts' log of the services they connect to: one line on standard error per
// connection, with the service's address and how it named itself (version, protocol).
#pragma once

namespace host {

// From now on, every connection a screen makes to a service writes
// "PROGRAM: serviço em HOST:PORT: planner-server/VERSION protocol/N" to standard error.
void LogServiceConnections(const char* program);

}  // namespace host
