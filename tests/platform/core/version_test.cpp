// How a program names itself to its peer, and the protocol read back from a peer's name.
#include "platform/core/version.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ProgramIdentity, NamesVersionAndProtocol) {
  EXPECT_EQ(ProgramIdentity("planner"), std::string("planner/") + ProgramVersion() + " protocol/" +
                                            std::to_string(kWireProtocolVersion));
  // Reading back the program's own identity keeps the writer and the reader in step when the
  // protocol number changes.
  EXPECT_EQ(ProtocolOfIdentity(ProgramIdentity("planner-server")), kWireProtocolVersion);
}

// The word "protocol/" must start the text or follow a blank, so "myprotocol/3" gives nothing. Its
// number must be positive and run up to a blank or the end, which rules out "3x". 99999999999 does
// not fit a 32-bit int and gives no protocol instead of a wrapped number.
TEST(ProgramIdentity, ProtocolOfWhatPeersSay) {
  const struct {
    const char* identity;
    std::optional<int> protocol;
  } cases[] = {
      {"planner-server/0.2 protocol/3", 3},
      {"protocol/12", 12},
      {"planner-server/0.2 protocol/3 extra", 3},
      {"planner-server", std::nullopt},
      {"", std::nullopt},
      {"planner-server/0.2 protocol/", std::nullopt},
      {"planner-server/0.2 protocol/x", std::nullopt},
      {"planner-server/0.2 protocol/3x", std::nullopt},
      {"planner-server/0.2 protocol/0", std::nullopt},
      {"planner-server/0.2 protocol/-1", std::nullopt},
      {"planner-server/0.2 myprotocol/3", std::nullopt},
      {"planner-server/0.2 protocol/99999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProtocolOfIdentity(c.identity), c.protocol) << c.identity;
  }
}

}  // namespace
}  // namespace platform
