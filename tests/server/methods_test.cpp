// The read methods on the small fixture: columns, types and sizes, and the figures.
#include <cmath>

#include "plan_fixture.h"

namespace server_test {
namespace {

using Methods = PlanServerTest;

json Data(const json& response) {
  EXPECT_FALSE(response.contains("error")) << response.dump();
  EXPECT_EQ(response["result"]["status"], "ok") << response.dump();
  return response["result"]["data"];
}

json Fields(std::initializer_list<std::tuple<const char*, const char*, int>> list) {
  json out = json::array();
  for (const auto& [name, type, size] : list) {
    json f = {{"name", name}, {"type", type}};
    if (size) f["size"] = size;
    out.push_back(f);
  }
  return out;
}

const json kPlanFields = Fields({{"CDARVPROCESS", "string", 20},
                                 {"CDOPERADOR", "string", 12},
                                 {"CDPROCESSO", "string", 10},
                                 {"NMPROCESSO", "string", 100},
                                 {"VRPERCTEMPOEST", "float", 0},
                                 {"CDEQUIPETRAB", "string", 10},
                                 {"DTPLAMESEQUIPE", "datetime", 0}});

TEST_P(Methods, CurrentDateAndWorkingDays) {
  RawConnection c = Connect();
  json d = Data(c.Call("GetDataAtual", json::array()));
  EXPECT_EQ(d["fields"],
            Fields({{"MES", "string", 2}, {"ANO", "string", 4}, {"DATA", "datetime", 0}}));
  EXPECT_EQ(d["rows"], json::parse(R"([["03","2024","2024-03-15T00:00:00"]])"));

  // Day and time of the planning date are ignored: any date of March gives March.
  for (const char* date :
       {"2024-03-01T00:00:00", "2024-03-31T23:59:59", "2024-03-20T13:45:10.250"}) {
    SCOPED_TRACE(date);
    json w = Data(c.Call("GetDiasUteis", json::array({date})));
    EXPECT_EQ(w["fields"], Fields({{"DTDATA", "datetime", 0}}));
    ASSERT_EQ(w["rows"].size(), 20u);
    EXPECT_EQ(w["rows"][0][0], "2024-03-01T00:00:00");
    EXPECT_EQ(w["rows"][1][0], "2024-03-04T00:00:00");   // the weekend is left out
    EXPECT_EQ(w["rows"][19][0], "2024-03-28T00:00:00");  // Good Friday the 29th too
  }
  // April: 22 weekdays, Tiradentes falls on a Sunday in 2024.
  EXPECT_EQ(Data(c.Call("GetDiasUteis", json::array({"2024-04-10T00:00:00"})))["rows"].size(), 22u);
}

TEST_P(Methods, OperatorsOfTeamWithHoursByName) {
  RawConnection c = Connect();
  json d = Data(c.Call("GetTempPlanOper", json::array({"T1", "2024-03-20T08:00:00"})));
  EXPECT_EQ(
      d["fields"],
      Fields({{"CDOPERADOR", "string", 12}, {"NMOPERADOR", "string", 40}, {"HORAS", "float", 0}}));
  EXPECT_EQ(d["rows"], json::parse(R"([["O1","Ana",160.0],["O2","Bruno",120.0]])"));
  // The team code is taken as given: no trimming, no case folding.
  for (const char* team : {"T1 ", "t1", "T9"}) {
    json none = Data(c.Call("GetTempPlanOper", json::array({team, "2024-03-01T00:00:00"})));
    EXPECT_EQ(none["fields"].size(), 3u);
    EXPECT_TRUE(none["rows"].empty()) << team;
  }
}

// Ana (8 h) and Bruno (6 h) have 20 working days in March 2024 (the 29th a holiday):
// 160 h and 120 h, less what they are away, at the hours of their schedules. The team
// plan counts each one's percentages of those hours (P111: 20.4 % of Ana's, 100 % of
// Bruno's; P112: 30 % of Ana's).
TEST_P(Methods, HoursFollowAbsencesSchedulesAndThePlantsHolidays) {
  struct Case {
    const char* name;
    const char* sql;
    double ana, bruno;
  } cases[] = {
      {"Ana on vacation half the month, Bruno at 2 h of training a day for a week",
       "INSERT INTO AUSENCIA VALUES ('O1', '2024-03-04', '2024-03-15', 'ferias', NULL);"
       "INSERT INTO AUSENCIA VALUES ('O2', '2024-03-18', '2024-03-22', 'treinamento', 2)",
       80, 110},
      {"Ana away all month, and before and after it",
       "INSERT INTO AUSENCIA VALUES ('O1', '2024-02-20', '2024-04-02', 'licenca', NULL)", 0, 120},
      {"Bruno at 4 h from the 18th (11 days at 6 h, 9 at 4 h)",
       "INSERT INTO JORNADAOPER VALUES ('O2', '2024-03-18', 4)", 160, 102},
      {"the plant's holiday on the 19th, Ana's day off on the 18th and 19th",
       "INSERT INTO EQUIPEPLANTA VALUES ('T1', 'JVL');"
       "INSERT INTO FERIADOPLANTA VALUES ('JVL', '2024-03-19', 'Aniversário da cidade');"
       "INSERT INTO AUSENCIA VALUES ('O1', '2024-03-18', '2024-03-19', 'folga', NULL)",
       144, 114},
      {"another plant's holiday counts nowhere else",
       "INSERT INTO FERIADOPLANTA VALUES ('JVL', '2024-03-19', 'Aniversário da cidade')", 160, 120},
  };
  RawConnection c = Connect();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    data_->Exec(k.sql);
    json d = Data(c.Call("GetTempPlanOper", json::array({"T1", "2024-03-20T08:00:00"})));
    EXPECT_EQ(d["rows"], json::array({json::array({"O1", "Ana", k.ana}),
                                      json::array({"O2", "Bruno", k.bruno})}));
    // The export's and the month copy's team matrix gives the same hours.
    json matrix = Data(c.Call("GetPlanEquipOper", json::array({"T1", "2024-03-10T00:00:00"})));
    for (const json& row : matrix["rows"]) {
      EXPECT_EQ(row[2], row[0] == "O1" ? k.ana : k.bruno) << row.dump();
    }
    json plan = Data(c.Call("GetPlanEquip", json::array({"T1", "2024-03-10T00:00:00"})));
    ASSERT_EQ(plan["rows"].size(), 3u);
    EXPECT_NEAR(plan["rows"][0][2].get<double>(), 20.4 / 100 * k.ana + k.bruno, 1e-9);
    EXPECT_NEAR(plan["rows"][1][2].get<double>(), 30.0 / 100 * k.ana, 1e-9);
    // The working days the screen shows stay the national calendar's.
    EXPECT_EQ(Data(c.Call("GetDiasUteis", json::array({"2024-03-01T00:00:00"})))["rows"].size(),
              20u);
    data_->Exec(
        "DELETE FROM AUSENCIA; DELETE FROM JORNADAOPER; DELETE FROM FERIADOPLANTA; "
        "DELETE FROM EQUIPEPLANTA");
  }
}

TEST_P(Methods, OperatorPlanWithPlaceholder) {
  RawConnection c = Connect();
  json d = Data(c.Call("GetPlanOper", json::array({"O1", "2024-03-31T18:00:00"})));
  EXPECT_EQ(d["fields"], kPlanFields);
  EXPECT_EQ(d["rows"], json::parse(R"([
      ["010101","O1","P111","Montagem - Preparação",20.4,"T1","2024-03-01T00:00:00"],
      ["010102","O1","P112","Montagem - Execução",30.0,"T1","2024-03-01T00:00:00"],
      ["","O1","VAZIO","Tempo disponível para planejamento",50.0,"T1","2024-03-01T00:00:00"]])"));

  // Fully planned: no placeholder. February holds one row of 50.
  json full = Data(c.Call("GetPlanOper", json::array({"O2", "2024-03-01T00:00:00"})));
  ASSERT_EQ(full["rows"].size(), 1u);
  EXPECT_EQ(full["rows"][0][2], "P111");
  json feb = Data(c.Call("GetPlanOper", json::array({"O1", "2024-02-10T00:00:00"})));
  ASSERT_EQ(feb["rows"].size(), 2u);
  EXPECT_EQ(feb["rows"][1][4], 50.0);
  EXPECT_EQ(feb["rows"][1][6], "2024-02-01T00:00:00");
  // An operator with no plan has all of the month free; an unknown one has nothing.
  json empty = Data(c.Call("GetPlanOper", json::array({"O3", "2024-03-01T00:00:00"})));
  ASSERT_EQ(empty["rows"].size(), 1u);
  EXPECT_EQ(empty["rows"][0][4], 100.0);
  EXPECT_EQ(empty["rows"][0][5], "T2");
  json unknown = Data(c.Call("GetPlanOper", json::array({"O9", "2024-03-01T00:00:00"})));
  EXPECT_EQ(unknown["fields"], kPlanFields);
  EXPECT_TRUE(unknown["rows"].empty());
}

TEST_P(Methods, PlaceholderFollowsRoundedSum) {
  // Each percentage is rounded half to even before summing: 12.5 → 12, 13.5 → 14,
  // 0.5 → 0, so the free share is 100 - 26 = 74.
  data_->Exec(
      "INSERT INTO PLANOPER VALUES ('O3', '2024-03-01', 'P111', 'T2', 12.5);"
      "INSERT INTO PLANOPER VALUES ('O3', '2024-03-01', 'P112', 'T2', 13.5);"
      "INSERT INTO PLANOPER VALUES ('O3', '2024-03-01', 'P113', 'T2', 0.5)");
  RawConnection c = Connect();
  json d = Data(c.Call("GetPlanOper", json::array({"O3", "2024-03-01T00:00:00"})));
  ASSERT_EQ(d["rows"].size(), 4u);
  EXPECT_EQ(d["rows"][3][2], "VAZIO");
  EXPECT_EQ(d["rows"][3][4], 74.0);
}

TEST_P(Methods, TeamPlanEstimatedAndRealized) {
  RawConnection c = Connect();
  json d = Data(c.Call("GetPlanEquip", json::array({"T1", "2024-03-10T00:00:00"})));
  EXPECT_EQ(d["fields"], Fields({{"CDPROCESSO", "string", 10},
                                 {"NMPROCESSO", "string", 100},
                                 {"ESTIMADO", "float", 0},
                                 {"REALIZADO", "float", 0}}));
  ASSERT_EQ(d["rows"].size(), 3u);
  struct Expect {
    const char* process;
    double estimated, realized;
  } expect[] = {
      // 20.4% of Ana's 160 h + 100% of Bruno's 120 h; worked 8 + 6 (not February's,
      // April's or team T2's hours).
      {"P111", 20.4 / 100 * 160 + 120, 14},
      {"P112", 30.0 / 100 * 160, 0},
      // Planned only in February, worked in March: realized only.
      {"P113", 0, 3.5},
  };
  for (size_t i = 0; i < std::size(expect); ++i) {
    SCOPED_TRACE(expect[i].process);
    EXPECT_EQ(d["rows"][i][0], expect[i].process);
    EXPECT_NEAR(d["rows"][i][2].get<double>(), expect[i].estimated, 1e-9);
    EXPECT_NEAR(d["rows"][i][3].get<double>(), expect[i].realized, 1e-9);
  }
  EXPECT_EQ(d["rows"][0][1], "Montagem - Preparação");
  EXPECT_TRUE(
      Data(c.Call("GetPlanEquip", json::array({"T9", "2024-03-10T00:00:00"})))["rows"].empty());
}

TEST_P(Methods, DuplicateCheckByTreeCode) {
  RawConnection c = Connect();
  struct {
    const char* op;
    const char* date;
    const char* tree;
    size_t rows;
  } cases[] = {
      {"O1", "2024-03-01T00:00:00", "010102", 1},
      {"O1", "2024-03-22T10:00:00", "010101", 1},  // any day of the month
      {"O1", "2024-03-01T00:00:00", "010103", 0},  // planned in February only
      {"O1", "2024-02-01T00:00:00", "010103", 1},
      {"O3", "2024-03-01T00:00:00", "010101", 0},
      {"O1", "2024-03-01T00:00:00", "", 0},  // the placeholder's empty code never matches
      {"O1", "2024-03-01T00:00:00", "0101", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.op) + " " + k.date + " " + k.tree);
    json d = Data(c.Call("GetVd_PlanOper", json::array({k.op, k.date, k.tree})));
    EXPECT_EQ(d["fields"], kPlanFields);
    EXPECT_EQ(d["rows"].size(), k.rows);
  }
}

PLAN_BACKENDS(Methods);

}  // namespace
}  // namespace server_test
