// Starting, stopping, logging and the command line of planner-server.
#include <sys/socket.h>

#include <cctype>
#include <set>
#include <thread>

#include "plan_fixture.h"
#include "platform/core/version.h"
#include "server/schema.h"

namespace server_test {
namespace {

using namespace std::chrono_literals;

using Lifecycle = PlanServerTest;

TEST_P(Lifecycle, OneLogLinePerCallAndCleanStopOnSigterm) {
  {
    RawConnection c = Connect();
    for (int i = 0; i < 5; ++i)
      c.Call("GetPlanOper", json::array({"O1", "2024-03-01T00:00:00"}), i);
    c.Call("Nope", json::array());
  }
  RawConnection idle = Connect();  // left open: must not hold up the stop
  EXPECT_EQ(idle.Post(R"({"jsonrpc":"2.0","id":1,"method":"GetDataAtual"})").status, 200);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(server_->Stop(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(idle.ClosedWithin(1s));

  const std::string log = server_->Log();
  size_t calls = 0;
  for (size_t p = log.find("/rpc/KDM05800.rdmPlanejEquip"); p != std::string::npos;
       p = log.find("/rpc/KDM05800.rdmPlanejEquip", p + 1)) {
    ++calls;
  }
  EXPECT_EQ(calls, 7u) << log;
  EXPECT_NE(log.find("GetPlanOper id=4 ok"), std::string::npos) << log;
  EXPECT_NE(log.find("Nope id=1 error -32601"), std::string::npos) << log;
  EXPECT_EQ(log.find("O1"), std::string::npos) << "arguments are not logged:\n" << log;
  EXPECT_NE(log.find("planner-server stopped"), std::string::npos) << log;
}

TEST_P(Lifecycle, TwoServersOverOneDatabase) {
  // A second instance over the same database, as behind a load balancer: each sees the
  // other's writes, since neither keeps state between calls.
  ServerProcess second(data_->url(), Today());
  // Its start found the schema in place, and said nothing about it.
  EXPECT_EQ(second.Log().find("NOTICE"), std::string::npos) << second.Log();
  RawConnection a = Connect();
  RawConnection b(second.port());
  json changes = json::array(
      {{{"op", "insert"}, {"row", PlanRow("010103", "O1", "P113", 10, "T1", "2024-03-01")}}});
  EXPECT_EQ(
      a.Call("SetPlanOper",
             json::array({{{"fields", PlanFields()}, {"changes", changes}}}))["result"]["status"],
      "ok");
  json rows =
      b.Call("GetPlanOper", json::array({"O1", "2024-03-01T00:00:00"}))["result"]["data"]["rows"];
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3][4], 40.0);
  // The same insert again through the other server is a duplicate.
  EXPECT_EQ(
      b.Call("SetPlanOper",
             json::array({{{"fields", PlanFields()}, {"changes", changes}}}))["result"]["message"],
      "Processo já planejado para o operador neste mês");
}

// One start line says the version, the database (no password), its schema and the
// address; /health says the versions, the database's state and the time up.
TEST_P(Lifecycle, StartLineAndHealthSayVersionsAndSchema) {
  const std::string version = platform::ProgramVersion();
  const std::string schema = std::to_string(server::LatestSchemaVersion());
  const std::string log = server_->Log();
  EXPECT_NE(log.find("planner-server " + version +
                     " listening on 127.0.0.1:" + std::to_string(server_->port()) + ", database "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" schema version " + schema + ", "), std::string::npos) << log;
  // The harness asks for its threads: the line says they were asked for.
  EXPECT_NE(log.find(" threads (--threads), "), std::string::npos) << log;
  RawConnection c = Connect();
  c.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  const HttpAnswer a = c.Read();
  ASSERT_EQ(a.status, 200) << a.body;
  const json health = json::parse(a.body);
  EXPECT_EQ(health["version"], version);
  EXPECT_EQ(health["schema_version"], server::LatestSchemaVersion());
  EXPECT_EQ(health["database"], "reachable");
  EXPECT_GE(health["uptime_s"].get<long long>(), 0);
}

// The client's name and version are logged once, on its connection's first request; the
// server names itself on every answer.
TEST_P(Lifecycle, ClientVersionLoggedOncePerConnection) {
  const std::string get =
      "GET /health HTTP/1.1\r\nHost: x\r\nUser-Agent: planner/7.7 protocol/1\r\n\r\n";
  RawConnection c = Connect();
  for (int i = 0; i < 2; ++i) {
    c.Send(get);
    const HttpAnswer a = c.Read();
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.headers.at("server"), platform::ProgramIdentity("planner-server"));
  }
  RawConnection plain = Connect();
  plain.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_EQ(plain.Read().status, 200);
  EXPECT_EQ(server_->Stop(), 0);
  const std::string log = server_->Log();
  size_t named = 0;
  for (size_t p = log.find(" client planner/7.7 protocol/1\n"); p != std::string::npos;
       p = log.find(" client planner/7.7 protocol/1\n", p + 1)) {
    ++named;
  }
  EXPECT_EQ(named, 1u) << log;
  EXPECT_EQ(log.find(" client \n"), std::string::npos) << log;
}

PLAN_BACKENDS(Lifecycle);

TEST(ServerCommandLine, BadOptionsFailClearly) {
  struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"--bogus"}, 2, "unknown option"},
      {{"--listen", "127.0.0.1:0"}, 2, "--db URL is required"},
      {{"--db", "sqlite:/tmp/x.db", "--today", "2024-02-30"}, 2, "--today"},
      {{"--db", "sqlite:/tmp/x.db", "--today", "15/03/2024"}, 2, "--today"},
      {{"--db", "sqlite:/tmp/x.db", "--threads", "0"}, 2, "--threads"},
      {{"--db", "sqlite:/tmp/x.db", "--listen", "127.0.0.1"}, 2, "--listen"},
      {{"--db", "sqlite:/tmp/x.db", "--body-limit", "33554432", "--client-memory-limit",
        "16777216"},
       2,
       "could never be taken"},
      {{"--db", "mysql://x"}, 2, "unknown scheme \"mysql:\""},
      {{"--db", "/srv/planner/x.db"}, 2, "did you mean sqlite:/srv/planner/x.db?"},
      {{"--db", "x.db"}, 2, "did you mean sqlite:x.db?"},
      {{"--db", "sqlite:/nonexistent-dir/b.db", "--create-db"}, 1, "Cannot open database"},
      // The driver's reason, not only that it failed.
      {{"--db", "postgresql://u@127.0.0.1:1/db"}, 1, "Connection refused"},
      {{"--db", "sqlite:/nonexistent-dir/a/b.db"}, 1, "Cannot open database"},
      {{"--db", "postgresql://u:hunter2@127.0.0.1:1/db?connect_timeout=2"},
       1,
       "postgresql://u:***@"},
  };
  for (const auto& c : cases) {
    std::string out;
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(RunServerCommand(c.args, &out), c.status) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
  }
}

// Every option --help explains is in its synopsis too, and the other way round.
TEST(ServerCommandLine, HelpSynopsisListsEveryOption) {
  std::string out;
  ASSERT_EQ(RunServerCommand({"--help"}, &out), 0);
  const size_t body = out.find("\n  --");
  ASSERT_NE(body, std::string::npos) << out;
  const std::string synopsis = out.substr(0, body), explained = out.substr(body);
  auto options = [](const std::string& text) {
    std::set<std::string> found;
    for (size_t p = text.find("--"); p != std::string::npos; p = text.find("--", p + 2)) {
      size_t e = p + 2;
      while (e < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '-'))
        ++e;
      found.insert(text.substr(p, e - p));
    }
    return found;
  };
  EXPECT_EQ(options(synopsis), options(explained)) << out;
}

TEST(ServerCommandLine, PortInUseAndDemoDataOnce) {
  TestDatabase data(Backend::SQLite);
  ServerProcess first(data.url(), "2024-03-15");
  std::string out;
  EXPECT_EQ(
      RunServerCommand(
          {"--db", data.url(), "--listen", "127.0.0.1:" + std::to_string(first.port())}, &out),
      1);
  EXPECT_NE(out.find("Cannot listen"), std::string::npos) << out;

  TestDatabase demo(Backend::SQLite);
  EXPECT_EQ(RunServerCommand({"--db", demo.url(), "--today", "2024-03-15", "--demo-data"}, &out), 0)
      << out;
  EXPECT_NE(out.find("6 teams"), std::string::npos) << out;
  EXPECT_EQ(RunServerCommand({"--db", demo.url(), "--today", "2024-03-15", "--demo-data"}, &out),
            1);
  EXPECT_NE(out.find("not empty"), std::string::npos) << out;
}

TEST(ServerCommandLine, PasswordNeverInTheLog) {
  if (!TestDatabase::Available(Backend::PostgreSQL)) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
  TestDatabase data(Backend::PostgreSQL);
  std::string url = data.url();
  const size_t at = url.find('@');
  ASSERT_NE(at, std::string::npos);
  url.insert(at, ":hunter2");  // the test cluster trusts loopback and ignores it
  ServerProcess server(url, "2024-03-15");
  RawConnection c(server.port());
  EXPECT_EQ(c.Call("GetDataAtual", json::array())["result"]["status"], "ok");
  server.Stop();
  EXPECT_EQ(server.Log().find("hunter2"), std::string::npos) << server.Log();
  EXPECT_NE(server.Log().find(":***@"), std::string::npos) << server.Log();
}

}  // namespace
}  // namespace server_test
