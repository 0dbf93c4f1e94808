/*
 * Composes the identity a program sends to its peer and reads the protocol number back out of one.
 */
#include "platform/core/version.h"

#include <charconv>

#ifndef PLANNER_VERSION
#error "PLANNER_VERSION comes from the build (project VERSION)"
#endif

namespace platform {

const char* ProgramVersion() { return PLANNER_VERSION; }

std::string ProgramIdentity(std::string_view program) {
  return std::string(program) + "/" + PLANNER_VERSION + " protocol/" +
         std::to_string(kWireProtocolVersion);
}

std::optional<int> ProtocolOfIdentity(std::string_view identity) {
  constexpr std::string_view kKey = "protocol/";
  for (size_t at = identity.find(kKey); at != std::string_view::npos;
       at = identity.find(kKey, at + 1)) {
    // In "xprotocol/3 protocol/2" the first hit is passed over and the result is 2.
    if (at > 0 && identity[at - 1] != ' ') continue;  // a word of its own
    const char* first = identity.data() + at + kKey.size();
    const char* last = identity.data() + identity.size();
    int n = 0;
    const auto [end, ec] = std::from_chars(first, last, n);
    // The number must end at a space or at the end of the text: "protocol/12 x" gives 12, while
    // "protocol/1.2", "protocol/0" and a number too big for int are skipped and the search goes
    // on.
    if (ec == std::errc() && end != first && (end == last || *end == ' ') && n > 0) return n;
  }
  return std::nullopt;
}

}  // namespace platform
