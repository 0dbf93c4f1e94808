// planner-server refuses to open a network address unless told --insecure, and then warns.
// Only 192.0.2.1 is used, a documentation address this machine does not have: binding it
// fails after the warning, so nothing here ever opens a port to the network, even if the
// refusal broke.
#include "plan_fixture.h"
#include "server/schema.h"

namespace server_test {
namespace {

TEST(ServerCommandLine, NetworkListenRefusedWithoutInsecure) {
  TestDatabase data(Backend::SQLite);
  const struct {
    std::vector<std::string> extra;
    int status;
    std::vector<const char*> says, never;
  } cases[] = {
      {{"--listen", "192.0.2.1:0"},
       2,
       {"refusing to listen on 192.0.2.1", "--insecure"},
       {"Cannot listen", "WARNING"}},
      {{"--listen", "192.0.2.1:0", "--insecure"},
       1,
       {"WARNING: serving 192.0.2.1 without sign-in", "Cannot listen on 192.0.2.1:0"},
       {"refusing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra.back());
    std::vector<std::string> args{"--db", data.url(), "--create-db", "--today", "2024-03-15"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    std::string out;
    EXPECT_EQ(RunServerCommand(args, &out), c.status) << out;
    for (const char* s : c.says) EXPECT_NE(out.find(s), std::string::npos) << out;
    for (const char* s : c.never) EXPECT_EQ(out.find(s), std::string::npos) << out;
  }
}

// With accounts every call needs a sign-in, but nothing is encrypted yet: a network
// listen still needs --insecure, whose warning then speaks of encryption alone.
TEST(ServerCommandLine, NetworkListenWithAccountsStillNeedsInsecure) {
  TestDatabase data(Backend::SQLite);
  server::MigrateSchema(data.db());
  data.Exec("INSERT INTO CONTA (CDLOGIN, NMCONTA, TPPAPEL) VALUES ('ana', 'Ana', 'planner')");
  data.Disconnect();
  std::string out;
  const std::vector<std::string> args{"--db", data.url(), "--listen", "192.0.2.1:0"};
  EXPECT_EQ(RunServerCommand(args, &out), 2) << out;
  EXPECT_NE(out.find("refusing to listen on 192.0.2.1"), std::string::npos) << out;
  std::vector<std::string> insecure = args;
  insecure.push_back("--insecure");
  EXPECT_EQ(RunServerCommand(insecure, &out), 1) << out;
  EXPECT_NE(out.find("WARNING: serving 192.0.2.1 without encryption"), std::string::npos) << out;
  EXPECT_EQ(out.find("without sign-in"), std::string::npos) << out;
}

}  // namespace
}  // namespace server_test
