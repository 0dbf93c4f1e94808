// Requests a browser page of another site could send are refused from their header, with
// nothing stored; the service's own clients and the health check are served as ever.
#include "plan_fixture.h"

namespace server_test {
namespace {

using namespace std::chrono_literals;

class CrossSite : public PlanServerTest {
 protected:
  std::vector<std::string> ServerArgs() const override {
    return {"--allow-origin", "https://planner.plant.example", "--server-name",
            "planner.plant.example"};
  }
};

// A SetPlanOper request with exactly these headers (a null one left out).
std::string Request(const char* origin, const char* content_type, const char* host,
                    const std::string& body) {
  std::string r = "POST " + RawConnection::ServicePath() + " HTTP/1.1\r\n";
  if (host) r += std::string("Host: ") + host + "\r\n";
  if (origin) r += std::string("Origin: ") + origin + "\r\n";
  if (content_type) r += std::string("Content-Type: ") + content_type + "\r\n";
  return r + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_P(CrossSite, ForeignOriginFormBodyAndWrongHostRefusedWithNothingStored) {
  const json insert = {
      {"jsonrpc", "2.0"},
      {"id", 5},
      {"method", "SetPlanOper"},
      {"params",
       json::array({{{"fields", PlanFields()},
                     {"changes", json::array({{{"op", "insert"},
                                               {"row", PlanRow("010103", "O1", "P113", 25, "T1",
                                                               "2024-03-01")}}})}}})}};
  const json undo = json::array({{{"op", "delete"},
                                  {"old", PlanRow("010103", "O1", "P113", 25.0, "T1", "2024-03-01",
                                                  "Montagem - Inspeção")}}});
  const std::string before = PlanTable();
  const struct {
    const char* origin;
    const char* content_type;
    const char* host;
    int status;
  } cases[] = {
      // The service's own client, and other programs that are no browser.
      {nullptr, "application/json", "127.0.0.1:1", 200},
      {nullptr, nullptr, nullptr, 200},
      {nullptr, nullptr, "localhost", 200},
      {nullptr, "application/json", "[::1]:8211", 200},
      {nullptr, "application/json", "planner.plant.example:8211", 200},
      {"https://planner.plant.example", "application/json", "planner.plant.example", 200},
      // A page of another site posting across, as a browser does unasked.
      {"https://evil.example", "text/plain", "127.0.0.1:1", 403},
      {"https://evil.example", "application/json", "127.0.0.1:1", 403},
      {"null", nullptr, "localhost", 403},
      {nullptr, "text/plain;charset=UTF-8", "127.0.0.1", 415},
      {nullptr, "application/x-www-form-urlencoded", "127.0.0.1", 415},
      {nullptr, "multipart/form-data; boundary=b", "127.0.0.1", 415},
      {"https://planner.plant.example", "text/plain", "planner.plant.example", 415},
      // A page of the attacker's own name, pointed at this server (DNS rebinding).
      {nullptr, "text/plain", "evil.example:8211", 403},
      {"http://evil.example:8211", "application/json", "evil.example:8211", 403},
      {nullptr, "application/json", "127.0.0.1.evil.example", 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.origin ? c.origin : "-") + " | " +
                 (c.content_type ? c.content_type : "-") + " | " + (c.host ? c.host : "-"));
    RawConnection conn = Connect();
    ASSERT_TRUE(conn.Send(Request(c.origin, c.content_type, c.host, insert.dump())));
    const HttpAnswer a = conn.Read();
    ASSERT_EQ(a.status, c.status) << a.body;
    if (c.status == 200) {
      EXPECT_EQ(a.Json()["result"]["status"], "ok") << a.body;
      EXPECT_NE(PlanTable(), before);
      EXPECT_EQ(SetPlan(conn, undo)["status"], "ok");
    } else {
      EXPECT_EQ(a.headers.at("content-type"), "application/json");
      EXPECT_NE(a.Json()["error"].get<std::string>(), "");
      EXPECT_TRUE(conn.ClosedWithin(5s));
    }
    EXPECT_EQ(PlanTable(), before);
  }
  // Each refusal is logged with its reason and the headers that caused it.
  const std::string log = server_->Log();
  EXPECT_NE(log.find(" 403 refused: cross-site request refused Host=127.0.0.1:1 "
                     "Origin=https://evil.example Content-Type=text/plain"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" 403 refused: the Host header does not name this server "
                     "Host=evil.example:8211"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" 415 refused: only a JSON body is accepted"), std::string::npos) << log;
}

TEST_P(CrossSite, HealthIsOpenToAnyone) {
  RawConnection c = Connect();
  ASSERT_TRUE(
      c.Send("GET /health HTTP/1.1\r\nHost: evil.example\r\nOrigin: https://evil.example\r\n"
             "Content-Type: text/plain\r\n\r\n"));
  const HttpAnswer a = c.Read();
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.Json()["status"], "ok") << a.body;
}

// The transport does not depend on the database: SQLite is enough here.
INSTANTIATE_TEST_SUITE_P(Backends, CrossSite, ::testing::Values(Backend::SQLite), ParamName);

}  // namespace
}  // namespace server_test
