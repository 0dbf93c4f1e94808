// GetPlanProcOper and GetTendPlanEquip against GetPlanEquip on both back ends: the
// operators behind each process of a team's month add up to the process's row, each
// one's estimate is its percentage of its hours in the month (absences, dated schedules
// and the plant's holidays counted), operators who neither planned nor worked the
// process are left out, and each month of a process's trend is its row of that month.
#include <cmath>
#include <map>
#include <string>

#include "plan_fixture.h"

namespace server_test {
namespace {

class ProcessOperators : public PlanServerTest {
 protected:
  json Call(RawConnection& c, const std::string& method, const json& params) {
    json r = c.Call(method, params);
    EXPECT_EQ(r["result"]["status"], "ok") << r.dump();
    return r["result"]["data"];
  }

  // For every team and month, every process of the team plan against its operators.
  void ExpectOperatorsAddUp() {
    RawConnection c = Connect();
    for (const char* team : {"T1", "T2"}) {
      for (const char* month :
           {"2024-02-01T00:00:00", "2024-03-01T00:00:00", "2024-04-01T00:00:00"}) {
        SCOPED_TRACE(std::string(team) + " " + month);
        std::map<std::string, double> hours;  // each operator's hours in the month
        const json list = Call(c, "GetTempPlanOper", json::array({team, month}));
        for (const json& r : list["rows"]) {
          hours[r[0].get<std::string>()] = r[2].get<double>();
        }
        const json plan = Call(c, "GetPlanEquip", json::array({team, month}));
        for (const json& process : plan["rows"]) {
          const std::string code = process[0].get<std::string>();
          SCOPED_TRACE(code);
          const json rows = Call(c, "GetPlanProcOper", json::array({team, month, code}))["rows"];
          ASSERT_FALSE(rows.empty());
          double estimated = 0, realized = 0;
          for (const json& r : rows) {
            const std::string op = r[0].get<std::string>();
            ASSERT_TRUE(hours.count(op)) << op << " is not of the team";
            EXPECT_TRUE(!r[2].is_null() || r[4].get<double>() > 0) << r.dump();
            const double percent = r[2].is_null() ? 0.0 : r[2].get<double>();
            EXPECT_NEAR(r[3].get<double>(), percent / 100 * hours[op], 1e-9) << r.dump();
            estimated += r[3].get<double>();
            realized += r[4].get<double>();
          }
          EXPECT_NEAR(estimated, process[2].get<double>(), 1e-9);
          EXPECT_NEAR(realized, process[3].get<double>(), 1e-9);
        }
      }
    }
  }

  // Each month of the trend ending April 2024 of every process of either team's plan
  // in those months, against that month's team plan.
  void ExpectTrendsAreTheTeamPlan() {
    RawConnection c = Connect();
    const char* const months[] = {"2023-11-01", "2023-12-01", "2024-01-01",
                                  "2024-02-01", "2024-03-01", "2024-04-01"};
    for (const char* team : {"T1", "T2"}) {
      // Each month's row of each process: planned, worked.
      std::map<std::string, std::map<std::string, std::pair<double, double>>> plans;
      for (const char* month : months) {
        const json plan =
            Call(c, "GetPlanEquip", json::array({team, std::string(month) + "T00:00:00"}));
        for (const json& p : plan["rows"]) {
          plans[p[0].get<std::string>()][month] = {p[2].get<double>(), p[3].get<double>()};
        }
      }
      for (const auto& [process, by_month] : plans) {
        SCOPED_TRACE(std::string(team) + " " + process);
        const json trend =
            Call(c, "GetTendPlanEquip", json::array({team, "2024-04-20T00:00:00", process}));
        ASSERT_EQ(trend["rows"].size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
          SCOPED_TRACE(months[i]);
          const auto it = by_month.find(months[i]);
          const auto [planned, worked] =
              it == by_month.end() ? std::pair<double, double>{} : it->second;
          EXPECT_NEAR(trend["rows"][i][1].get<double>(), planned, 1e-9);
          EXPECT_NEAR(trend["rows"][i][2].get<double>(), worked, 1e-9);
        }
      }
    }
  }
};

TEST_P(ProcessOperators, AddUpToTheTeamPlanAfterPlainSqlWrites) {
  const struct {
    const char* name;
    const char* sql;
  } cases[] = {
      {"the fixture", ""},
      {"worked only and planned only",
       "INSERT INTO APONTAMENTO VALUES ('O1', 'P114', '2024-04-03', 2.25);"
       "INSERT INTO PLANOPER VALUES ('O3', '2024-04-01', 'P112', 'T2', 12.5)"},
      {"an operator moves to another team with its plans and hours",
       "UPDATE OPERADOR SET CDEQUIPETRAB = 'T2' WHERE CDOPERADOR = 'O2'"},
      {"worked hours on the month's last day and the next month's first",
       "INSERT INTO APONTAMENTO VALUES ('O1', 'P112', '2024-03-31', 1.5);"
       "INSERT INTO APONTAMENTO VALUES ('O1', 'P112', '2024-04-01', 4)"},
      // Who is away, and when, changes each operator's hours and so the team plan.
      {"away the whole month, and across the turn of a month",
       "INSERT INTO AUSENCIA VALUES ('O2', '2024-03-01', '2024-03-31', 'ferias', NULL);"
       "INSERT INTO AUSENCIA VALUES ('O1', '2024-02-26', '2024-03-08', 'licenca', NULL)"},
      {"away part of some days, and before the trend's months",
       "INSERT INTO AUSENCIA VALUES ('O1', '2024-03-20', '2024-03-22', 'treinamento', 2.5);"
       "INSERT INTO AUSENCIA VALUES ('O1', '2023-10-02', '2023-10-06', 'folga', NULL);"
       "INSERT INTO PLANOPER VALUES ('O2', '2024-04-01', 'P111', 'T1', 60)"},
      {"hours a day changed inside a month, and from before it",
       "INSERT INTO JORNADAOPER VALUES ('O1', '2024-03-18', 4);"
       "INSERT INTO JORNADAOPER VALUES ('O2', '2023-06-01', 7.5)"},
      {"the plant's own holidays, one inside an absence",
       "INSERT INTO EQUIPEPLANTA VALUES ('T1', 'JOINVILLE');"
       "INSERT INTO FERIADOPLANTA VALUES ('JOINVILLE', '2024-03-21', 'Aniversário');"
       "INSERT INTO FERIADOPLANTA VALUES ('JOINVILLE', '2024-02-14', 'Carnaval');"
       "INSERT INTO FERIADOPLANTA VALUES ('OUTRA', '2024-03-12', 'Outra cidade')"},
      {"an operator away moves to another team",
       "UPDATE OPERADOR SET CDEQUIPETRAB = 'T2' WHERE CDOPERADOR = 'O1'"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    data_->Exec(k.sql);
    ExpectOperatorsAddUp();
    ExpectTrendsAreTheTeamPlan();
  }
}

TEST_P(ProcessOperators, ByNameWithTheirOwnFigures) {
  RawConnection c = Connect();
  // March 2024: 20 working days (the 29th a holiday); Ana 8 h a day, Bruno 6.
  const json data = Call(c, "GetPlanProcOper", json::array({"T1", "2024-03-15T00:00:00", "P111"}));
  ASSERT_EQ(data["fields"].size(), 5u);
  EXPECT_EQ(data["fields"][3]["name"], "ESTIMADO");
  const json expected = json::array({json::array({"O1", "Ana", 20.4, 20.4 / 100 * 160.0, 8.0}),
                                     json::array({"O2", "Bruno", 100.0, 120.0, 6.0})});
  ASSERT_EQ(data["rows"].size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(data["rows"][i][0], expected[i][0]);
    EXPECT_EQ(data["rows"][i][1], expected[i][1]);
    EXPECT_EQ(data["rows"][i][2], expected[i][2]);
    EXPECT_NEAR(data["rows"][i][3].get<double>(), expected[i][3].get<double>(), 1e-9);
    EXPECT_EQ(data["rows"][i][4], expected[i][4]);
  }
  // Worked without a plan: no percentage, no estimate.
  const json worked =
      Call(c, "GetPlanProcOper", json::array({"T1", "2024-03-01T00:00:00", "P113"}));
  ASSERT_EQ(worked["rows"].size(), 1u);
  EXPECT_EQ(worked["rows"][0][0], "O2");
  EXPECT_TRUE(worked["rows"][0][2].is_null());
  EXPECT_EQ(worked["rows"][0][3], 0.0);
  EXPECT_EQ(worked["rows"][0][4], 3.5);
  // Nobody behind it, an unknown process, an unknown team.
  for (const json& params : {json::array({"T1", "2024-03-01T00:00:00", "P114"}),
                             json::array({"T1", "2024-03-01T00:00:00", "NOPE"}),
                             json::array({"T9", "2024-03-01T00:00:00", "P111"})}) {
    EXPECT_TRUE(Call(c, "GetPlanProcOper", params)["rows"].empty()) << params.dump();
  }
}

// A name longer than its column's size (SQLite does not hold texts to their sizes)
// comes whole, its field widened to it in characters, not in bytes.
TEST_P(ProcessOperators, ALongNameWidensItsField) {
  if (GetParam() != Backend::SQLite) GTEST_SKIP() << "PostgreSQL holds texts to their sizes";
  std::string name;
  for (int i = 0; i < 45; ++i) name += "\xC3\xA3";  // "ã", two bytes each
  data_->Exec("UPDATE OPERADOR SET NMOPERADOR = '" + name + "' WHERE CDOPERADOR = 'O1'");
  RawConnection c = Connect();
  const json data = Call(c, "GetPlanProcOper", json::array({"T1", "2024-03-15T00:00:00", "P111"}));
  EXPECT_EQ(data["fields"][1]["size"], 45);
  bool seen = false;
  for (const json& row : data["rows"]) seen = seen || (row[0] == "O1" && row[1] == name);
  EXPECT_TRUE(seen) << data.dump();
}

// The trend of a process: six months ending with the one asked for, each the process's
// row of that month's team plan, zeros where it has none, the service's month partial.
TEST_P(ProcessOperators, TrendIsSixMonthsOfTheTeamPlan) {
  RawConnection c = Connect();
  // A plan dated off its month's first day counts nowhere, here as in the team plan.
  data_->Exec("INSERT INTO PLANOPER VALUES ('O2', '2024-02-07', 'P111', 'T1', 40)");
  const json trend =
      Call(c, "GetTendPlanEquip", json::array({"T1", "2024-04-20T00:00:00", "P111"}));
  const char* const months[] = {"2023-11-01", "2023-12-01", "2024-01-01",
                                "2024-02-01", "2024-03-01", "2024-04-01"};
  ASSERT_EQ(trend["rows"].size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(months[i]);
    const json& row = trend["rows"][i];
    EXPECT_EQ(row[0].get<std::string>().substr(0, 10), months[i]);
    EXPECT_EQ(row[3], std::string(months[i]) == "2024-03-01" ? "S" : "N");
    double estimated = 0, realized = 0;
    const json plan =
        Call(c, "GetPlanEquip", json::array({"T1", std::string(months[i]) + "T00:00:00"}));
    for (const json& p : plan["rows"]) {
      if (p[0] == "P111") {
        estimated = p[2].get<double>();
        realized = p[3].get<double>();
      }
    }
    EXPECT_NEAR(row[1].get<double>(), estimated, 1e-9);
    EXPECT_NEAR(row[2].get<double>(), realized, 1e-9);
  }
  // March: Ana 20.4 % and Bruno 100 % of 20 days; 8 + 6 h worked. November: nothing.
  EXPECT_NEAR(trend["rows"][4][1].get<double>(), (20.4 * 8 + 100 * 6) / 100 * 20, 1e-9);
  EXPECT_EQ(trend["rows"][4][2], 14.0);
  EXPECT_EQ(trend["rows"][0][1], 0.0);
  EXPECT_EQ(trend["rows"][0][2], 0.0);
  // Every month across a year's turn, for an unknown process too.
  const json empty =
      Call(c, "GetTendPlanEquip", json::array({"T1", "2024-01-31T10:00:00", "NOPE"}));
  ASSERT_EQ(empty["rows"].size(), 6u);
  EXPECT_EQ(empty["rows"][0][0].get<std::string>().substr(0, 10), "2023-08-01");
  EXPECT_EQ(empty["rows"][5][0].get<std::string>().substr(0, 10), "2024-01-01");
  for (const json& row : empty["rows"]) EXPECT_EQ(row[2], 0.0);
}

PLAN_BACKENDS(ProcessOperators);

}  // namespace
}  // namespace server_test
