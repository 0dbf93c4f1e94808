// Where the server may listen, by address and by what protects it.
#include "server/listen_policy.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(ListenPolicy, NetworkAddressesNeedSignInAndEncryptionOrInsecure) {
  const ListenSecurity open, insecure{true, false, false}, accounts{false, true, false},
      tls{false, false, true}, protected_{false, true, true}, accounts_insecure{true, true, false};
  const struct {
    const char* address;
    ListenSecurity security;
    bool allowed;
    const char* says;  // in the message; "" for none
  } cases[] = {
      {"127.0.0.1", open, true, ""},
      {"127.3.2.1", open, true, ""},
      {"::1", open, true, ""},
      {"::ffff:127.0.0.1", open, true, ""},
      {"127.0.0.1", insecure, true, ""},
      {"0.0.0.0", open, false, "refusing to listen on 0.0.0.0"},
      {"::", open, false, "refusing to listen on [::]"},
      {"10.0.0.11", open, false, "--insecure"},
      {"::ffff:10.0.0.11", open, false, "reachable from the network"},
      {"128.0.0.1", open, false, "refusing"},
      {"10.0.0.11", accounts, false, "has no encryption, so passwords, session tokens"},
      {"10.0.0.11", accounts_insecure, true, "WARNING: serving 10.0.0.11 without encryption"},
      {"10.0.0.11", tls, false, "this server has no sign-in (its database has no account)"},
      {"10.0.0.11", {true, false, true}, true, "WARNING: serving 10.0.0.11 without sign-in ("},
      {"0.0.0.0", open, false, "no sign-in or encryption"},
      {"10.0.0.11", protected_, true, ""},
      {"0.0.0.0", insecure, true, "WARNING: serving 0.0.0.0 without sign-in or encryption"},
      {"fd00::8", insecure, true, "WARNING: serving [fd00::8]"},
      // Not an address: binding it says what is wrong.
      {"planner.example", open, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const ListenDecision d = DecideListen(c.address, c.security);
    EXPECT_EQ(d.allowed, c.allowed);
    if (*c.says) {
      EXPECT_NE(d.message.find(c.says), std::string::npos) << d.message;
    } else {
      EXPECT_EQ(d.message, "");
    }
  }
}

}  // namespace
}  // namespace server
