// planner-server refuses to open a network address unless told --insecure, and then warns.
// Only 192.0.2.1 is used, a documentation address this machine does not have: binding it
// fails after the warning, so nothing here ever opens a port to the network, even if the
// refusal broke.
#include <stdlib.h>

#include <filesystem>

#include "host/throwaway_tls.h"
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
  // What is missing is encryption alone: the accounts are there.
  EXPECT_NE(out.find("has no encryption"), std::string::npos) << out;
  EXPECT_EQ(out.find("no sign-in"), std::string::npos) << out;
  std::vector<std::string> insecure = args;
  insecure.push_back("--insecure");
  EXPECT_EQ(RunServerCommand(insecure, &out), 1) << out;
  EXPECT_NE(out.find("WARNING: serving 192.0.2.1 without encryption"), std::string::npos) << out;
  EXPECT_EQ(out.find("without sign-in"), std::string::npos) << out;
}

// With a certificate the connection is encrypted: the network then needs accounts too,
// and the refusal or the warning names sign-in alone. With both it is served (here: the
// bind of the address this machine lacks fails, after the policy let it through).
TEST(ServerCommandLine, NetworkListenNeedsAccountsAndTls) {
  char tmpl[] = "/tmp/planner-listen-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  const host::ThrowawayAuthority authority(dir, "plant");
  const host::ServerCertificate cert = authority.Issue("server", {"planner.plant"});
  const std::vector<std::string> tls{"--tls-certificate", cert.certificate.string(), "--tls-key",
                                     cert.key.string()};
  const struct {
    bool accounts, insecure;
    int status;
    std::vector<const char*> says, never;
  } cases[] = {
      {false,
       false,
       2,
       {"refusing to listen on 192.0.2.1", "has no sign-in", "planner-admin"},
       {"encryption", "Cannot listen"}},
      {false,
       true,
       1,
       {"WARNING: serving 192.0.2.1 without sign-in (", "Cannot listen on"},
       {"refusing", "encryption"}},
      {true, false, 1, {"Cannot listen on 192.0.2.1:0"}, {"refusing", "WARNING"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.accounts ? "accounts" : "no accounts") +
                 (c.insecure ? ", --insecure" : ""));
    TestDatabase data(Backend::SQLite);
    server::MigrateSchema(data.db());
    if (c.accounts) {
      data.Exec("INSERT INTO CONTA (CDLOGIN, NMCONTA, TPPAPEL) VALUES ('ana', 'Ana', 'planner')");
    }
    data.Disconnect();
    std::vector<std::string> args{"--db", data.url(), "--listen", "192.0.2.1:0"};
    args.insert(args.end(), tls.begin(), tls.end());
    if (c.insecure) args.push_back("--insecure");
    std::string out;
    EXPECT_EQ(RunServerCommand(args, &out), c.status) << out;
    for (const char* s : c.says) EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
    for (const char* s : c.never) EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace server_test
