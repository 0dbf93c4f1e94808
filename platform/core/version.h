// The version of this build, set once in the top CMakeLists.txt (project VERSION) and
// shared by every program, its --version, its log lines and its packages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// "MAJOR.MINOR[.PATCH]", as the build was configured.
const char* ProgramVersion();

// The number of the wire protocol (the JSON-RPC calls, their packets and envelopes) this
// build speaks. Raised only when an older client could no longer talk to the service.
inline constexpr int kWireProtocolVersion = 1;

// How a program names itself to its peer (the hosts' User-Agent, the service's Server
// header): "PROGRAM/VERSION protocol/N".
std::string ProgramIdentity(std::string_view program);

// The N of "protocol/N" in a peer's identity; nothing when it says none.
std::optional<int> ProtocolOfIdentity(std::string_view identity);

}  // namespace platform
