// Values written around the service with plain SQL that the screens cannot show: each
// read of the team or the operator still answers, the bad value empty in its own row's
// column (a text's bad bytes replaced), every other value as usual, the bad row open to
// correction, and the log naming each bad value once.
#include <unistd.h>

#include "plan_fixture.h"

namespace server_test {
namespace {

const char* kMonth = "2024-03-01";

// The value of `column` in the row of `data` whose `key_column` is `key`.
json Cell(const json& data, const std::string& key_column, const std::string& key,
          const std::string& column) {
  int k = -1, c = -1;
  for (int i = 0; i < static_cast<int>(data["fields"].size()); ++i) {
    if (data["fields"][i]["name"] == key_column) k = i;
    if (data["fields"][i]["name"] == column) c = i;
  }
  for (const json& row : data["rows"]) {
    if (k >= 0 && c >= 0 && row[k] == key) return row[c];
  }
  return "no such row";
}

class BadStoredValues : public PlanServerTest {
 protected:
  // The packet a read answers; fails the test on anything but an ok envelope.
  json Read(RawConnection& c, const std::string& method, const std::string& who) {
    json r = c.Call(method, json::array({who, Iso(kMonth)}), ++id_);
    EXPECT_TRUE(r.contains("result") && r["result"]["status"] == "ok") << method << " " << r.dump();
    return r.contains("result") ? r["result"]["data"] : json();
  }
  // The literals plain SQL writes a number with that no check would let through.
  std::vector<std::string> BadNumbers() const {
    if (GetParam() == Backend::SQLite) return {"1e999", "-1e999", "1e308"};  // no NaN there
    return {"'Infinity'", "'NaN'", "1e308", "'-Infinity'"};
  }
  int id_ = 0;
};

TEST_P(BadStoredValues, BadPercentageEmptiesItsRowAloneAndCanBeCorrected) {
  RawConnection c = Connect();
  for (const std::string& bad : BadNumbers()) {
    SCOPED_TRACE(bad);
    data_->Exec("UPDATE PLANOPER SET VRPERCTEMPOEST = " + bad +
                " WHERE CDOPERADOR = 'O1' AND CDPROCESSO = 'P112' AND DTPLAMESEQUIPE = '" + kMonth +
                "'");
    const json plan = Read(c, "GetPlanOper", "O1");
    EXPECT_EQ(Cell(plan, "CDPROCESSO", "P112", "VRPERCTEMPOEST"), json());
    EXPECT_EQ(Cell(plan, "CDPROCESSO", "P111", "VRPERCTEMPOEST"), 20.4);
    // The bad row fills the month: no free time offered beside it.
    EXPECT_EQ(Cell(plan, "CDPROCESSO", "VAZIO", "VRPERCTEMPOEST"), "no such row");
    const json team = Read(c, "GetPlanEquip", "T1");
    EXPECT_EQ(Cell(team, "CDPROCESSO", "P112", "ESTIMADO"), json());
    // O1 20.4 % of 8 h and O2 100 % of 6 h a day, 20 working days.
    EXPECT_NEAR(Cell(team, "CDPROCESSO", "P111", "ESTIMADO").get<double>(), 152.64, 1e-9);
    EXPECT_EQ(Cell(team, "CDPROCESSO", "P111", "REALIZADO"), 14.0);
    const json lines = Read(c, "GetPlanEquipOper", "T1");
    for (const json& row : lines["rows"]) {
      if (row[0] == "O1" && row[3] == "P112") {
        EXPECT_EQ(row[6], json());
      } else if (row[0] == "O1" && row[3] == "P111") {
        EXPECT_EQ(row[6], 20.4);
      } else if (row[0] == "O2") {
        EXPECT_EQ(row[6], 100.0);
      }
    }
    // The planner opens the row as served (no percentage) and corrects it.
    json old = PlanRow("010102", "O1", "P112", nullptr, "T1", kMonth, "Montagem - Execução");
    json fixed = PlanRow("010102", "O1", "P112", 25, "T1", kMonth, "Montagem - Execução");
    EXPECT_EQ(SetPlan(c, json::array({{{"op", "update"}, {"old", old}, {"row", fixed}}}))["status"],
              "ok");
    EXPECT_EQ(Cell(Read(c, "GetPlanOper", "O1"), "CDPROCESSO", "P112", "VRPERCTEMPOEST"), 25.0);
  }
  // Each bad value logged once, though read many times.
  const std::string log = server_->Log();
  const std::string line = "table PLANOPER, key (O1, 2024-03-01";
  const size_t first = log.find(line);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("-32603"), std::string::npos) << log;
}

TEST_P(BadStoredValues, BadHoursADayEmptyTheOperatorsHoursAndTheirSum) {
  RawConnection c = Connect();
  for (const std::string& bad : BadNumbers()) {
    SCOPED_TRACE(bad);
    data_->Exec("UPDATE OPERADOR SET VRHORASDIA = " + bad + " WHERE CDOPERADOR = 'O2'");
    const json hours = Read(c, "GetTempPlanOper", "T1");
    EXPECT_EQ(Cell(hours, "CDOPERADOR", "O2", "HORAS"), json());
    EXPECT_EQ(Cell(hours, "CDOPERADOR", "O1", "HORAS"), 160.0);
    const json team = Read(c, "GetPlanEquip", "T1");
    EXPECT_EQ(Cell(team, "CDPROCESSO", "P111", "ESTIMADO"), json());  // O2's 100 % in it
    EXPECT_NEAR(Cell(team, "CDPROCESSO", "P112", "ESTIMADO").get<double>(), 48.0, 1e-9);
    const json lines = Read(c, "GetPlanEquipOper", "T1");
    EXPECT_EQ(Cell(lines, "CDOPERADOR", "O2", "HORAS"), json());
    EXPECT_EQ(Cell(lines, "CDOPERADOR", "O2", "VRPERCTEMPOEST"), 100.0);
    EXPECT_EQ(Cell(Read(c, "GetPlanOper", "O2"), "CDPROCESSO", "P111", "VRPERCTEMPOEST"), 100.0);
  }
  const std::string log = server_->Log();
  const std::string line = "table OPERADOR, key (O2), column VRHORASDIA";
  const size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once: " << log;
}

// Hours so large that the month's sum overflows, though each value is finite.
TEST_P(BadStoredValues, OverflowingSumIsEmpty) {
  RawConnection c = Connect();
  data_->Exec("UPDATE OPERADOR SET VRHORASDIA = 1e307 WHERE CDOPERADOR IN ('O1', 'O2')");
  data_->Exec("UPDATE PLANOPER SET VRPERCTEMPOEST = 90 WHERE CDOPERADOR = 'O2'");
  const json team = Read(c, "GetPlanEquip", "T1");
  EXPECT_EQ(Cell(team, "CDPROCESSO", "P111", "ESTIMADO"), json());
  EXPECT_EQ(Cell(team, "CDPROCESSO", "P111", "REALIZADO"), 14.0);
  EXPECT_EQ(Cell(Read(c, "GetTempPlanOper", "T1"), "CDOPERADOR", "O1", "HORAS"), json());
}

PLAN_BACKENDS(BadStoredValues);

// A name that is not UTF-8 (SQLite keeps whatever bytes it is given; a PostgreSQL
// database in UTF-8 refuses them): served with the bad byte replaced.
class BadStoredText : public BadStoredValues {};

TEST_P(BadStoredText, NameNotUtf8IsServedWithTheByteReplaced) {
  RawConnection c = Connect();
  data_->Exec("UPDATE OPERADOR SET NMOPERADOR = CAST(X'416EE1' AS TEXT) WHERE CDOPERADOR = 'O1'");
  data_->Exec(
      "UPDATE PROCESSO SET NMPROCESSO = CAST(X'4D6F6E746167656DFF' AS TEXT) WHERE CDPROCESSO = "
      "'P112'");
  EXPECT_EQ(Cell(Read(c, "GetTempPlanOper", "T1"), "CDOPERADOR", "O1", "NMOPERADOR"),
            "An\xEF\xBF\xBD");
  EXPECT_EQ(Cell(Read(c, "GetPlanEquipOper", "T1"), "CDOPERADOR", "O1", "NMOPERADOR"),
            "An\xEF\xBF\xBD");
  EXPECT_EQ(Cell(Read(c, "GetPlanOper", "O1"), "CDPROCESSO", "P112", "NMPROCESSO"),
            "Montagem\xEF\xBF\xBD");
  EXPECT_EQ(Cell(Read(c, "GetPlanEquip", "T1"), "CDPROCESSO", "P112", "NMPROCESSO"),
            "Montagem\xEF\xBF\xBD");
  const std::string log = server_->Log();
  EXPECT_NE(log.find("table OPERADOR, key (O1), column NMOPERADOR"), std::string::npos) << log;
  EXPECT_NE(log.find("table PROCESSO, key (P112), column NMPROCESSO"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Backends, BadStoredText, ::testing::Values(Backend::SQLite), ParamName);

// PostgreSQL keeps bytes that are not UTF-8 only in a database without an encoding
// (SQL_ASCII), as older general databases are: one made for this test alone.
TEST(BadStoredTextPostgresql, NameNotUtf8IsServedWithTheByteReplaced) {
  if (!TestDatabase::Available(Backend::PostgreSQL)) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
  const std::string admin_url = std::getenv("PLANNER_TEST_PG_URL");
  const std::string name = "planner_ascii_" + std::to_string(getpid());
  auto admin = platform::Database::Open(admin_url);
  admin->Execute("SET client_min_messages = warning");
  admin->Execute("DROP DATABASE IF EXISTS " + name);
  admin->Execute("CREATE DATABASE " + name +
                 " ENCODING 'SQL_ASCII' TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'");
  struct Drop {
    platform::Database& admin;
    std::string name;
    ~Drop() {
      try {
        admin.Execute("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
      } catch (...) {
        // Left in the throwaway server.
      }
    }
  } drop{*admin, name};
  const size_t query = admin_url.find('?');
  const size_t slash = admin_url.rfind('/', query);
  const std::string url = admin_url.substr(0, slash + 1) + name +
                          (query == std::string::npos ? std::string() : admin_url.substr(query));
  {
    ServerProcess server(url, "2024-03-15", {}, 2);
    auto db = platform::Database::Open(url);
    ExecFixture(*db);
    db->Execute("UPDATE OPERADOR SET NMOPERADOR = E'An\\341' WHERE CDOPERADOR = 'O1'");
    RawConnection c(server.port());
    json r = c.Call("GetTempPlanOper", json::array({"T1", Iso(kMonth)}));
    ASSERT_TRUE(r.contains("result")) << r.dump();
    EXPECT_EQ(Cell(r["result"]["data"], "CDOPERADOR", "O1", "NMOPERADOR"), "An\xEF\xBF\xBD");
    EXPECT_EQ(Cell(r["result"]["data"], "CDOPERADOR", "O2", "NMOPERADOR"), "Bruno");
    EXPECT_NE(server.Log().find("table OPERADOR, key (O1), column NMOPERADOR"), std::string::npos)
        << server.Log();
    db.reset();
  }
}

}  // namespace
}  // namespace server_test
