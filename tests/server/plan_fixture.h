// The small planning fixture the integration tests share, and a test base that runs a
// planner-server over it on each back end.
//
// March 2024: 21 weekdays less Good Friday (29th) = 20 working days; today is Friday
// the 15th. Team T1: Ana (O1, 8 h a day: 160 h) and Bruno (O2, 6 h: 120 h); team T2:
// Carla (O3). Process tree 01 > 0101 > 010101..010104 (P111..P114, deepest level 3).
// Plans of March: O1 P112 30, O1 P111 20.4 (free 50); O2 P111 100 (free 0). O1 has
// P113 50 in February.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "server_harness.h"

namespace server_test {

inline const char* kFixtureSql =
    "INSERT INTO EQUIPETRAB VALUES ('T1', 'Equipe Um');"
    "INSERT INTO EQUIPETRAB VALUES ('T2', 'Equipe Dois');"
    "INSERT INTO PROCESSO VALUES ('P1', '01', 'Produção', 1);"
    "INSERT INTO PROCESSO VALUES ('P11', '0101', 'Montagem', 2);"
    "INSERT INTO PROCESSO VALUES ('P112', '010102', 'Montagem - Execução', 3);"
    "INSERT INTO PROCESSO VALUES ('P111', '010101', 'Montagem - Preparação', 3);"
    "INSERT INTO PROCESSO VALUES ('P113', '010103', 'Montagem - Inspeção', 3);"
    "INSERT INTO PROCESSO VALUES ('P114', '010104', 'Montagem - Registro', 3);"
    "INSERT INTO OPERADOR VALUES ('O2', 'Bruno', 'T1', 6);"
    "INSERT INTO OPERADOR VALUES ('O1', 'Ana', 'T1', 8);"
    "INSERT INTO OPERADOR VALUES ('O3', 'Carla', 'T2', 8);"
    "INSERT INTO FERIADO VALUES ('2024-03-29', 'Paixão de Cristo');"
    "INSERT INTO FERIADO VALUES ('2024-04-21', 'Tiradentes');"
    "INSERT INTO PLANOPER VALUES ('O1', '2024-03-01', 'P112', 'T1', 30);"
    "INSERT INTO PLANOPER VALUES ('O1', '2024-03-01', 'P111', 'T1', 20.4);"
    "INSERT INTO PLANOPER VALUES ('O2', '2024-03-01', 'P111', 'T1', 100);"
    "INSERT INTO PLANOPER VALUES ('O1', '2024-02-01', 'P113', 'T1', 50);"
    "INSERT INTO APONTAMENTO VALUES ('O1', 'P111', '2024-03-04', 8);"
    "INSERT INTO APONTAMENTO VALUES ('O2', 'P111', '2024-03-05', 6);"
    "INSERT INTO APONTAMENTO VALUES ('O2', 'P113', '2024-03-06', 2.5);"
    "INSERT INTO APONTAMENTO VALUES ('O2', 'P113', '2024-03-31', 1);"
    "INSERT INTO APONTAMENTO VALUES ('O1', 'P111', '2024-02-29', 8);"
    "INSERT INTO APONTAMENTO VALUES ('O1', 'P111', '2024-04-01', 8);"
    "INSERT INTO APONTAMENTO VALUES ('O3', 'P111', '2024-03-04', 8)";

// Writes the fixture through `db`, a statement at a time (a connection of the database
// layer takes one statement a call).
template <class Db>
void ExecFixture(Db& db) {
  const std::string sql = kFixtureSql;
  for (size_t at = 0; at < sql.size();) {
    const size_t end = std::min(sql.find(';', at), sql.size());
    db.Execute(sql.substr(at, end - at));
    at = end + 1;
  }
}

class PlanServerTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (!TestDatabase::Available(GetParam())) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
    data_ = std::make_unique<TestDatabase>(GetParam());
    server_ = std::make_unique<ServerProcess>(data_->url(), Today(), ServerArgs());
    data_->Exec(kFixtureSql);
  }
  void TearDown() override {
    server_.reset();
    data_.reset();
  }
  virtual std::string Today() const { return "2024-03-15"; }
  virtual std::vector<std::string> ServerArgs() const { return {}; }

  // The plan rows as "OP|MONTH|PROCESS|TEAM|PERCENT" lines, in key order.
  std::string PlanTable() {
    std::string out;
    data_->db().Query(
        "SELECT CDOPERADOR, DTPLAMESEQUIPE, CDPROCESSO, CDEQUIPETRAB, VRPERCTEMPOEST FROM PLANOPER "
        "ORDER BY CDOPERADOR, DTPLAMESEQUIPE, CDPROCESSO",
        {}, [&](const platform::SqlRow& r) {
          out += r.Text(0) + "|" + r[1].DebugText().substr(0, 10) + "|" + r.Text(2) + "|" +
                 r.Text(3) + "|" + r[4].DebugText() + "\n";
        });
    return out;
  }

  RawConnection Connect() { return RawConnection(server_->port()); }

  // SetPlanOper with these changes; returns the result envelope (or the error object).
  json SetPlan(RawConnection& c, const json& changes) {
    json r = c.Call("SetPlanOper", json::array({{{"fields", PlanFields()}, {"changes", changes}}}));
    return r.contains("result") ? r["result"] : r["error"];
  }

  std::unique_ptr<TestDatabase> data_;
  std::unique_ptr<ServerProcess> server_;
};

inline std::string ParamName(const ::testing::TestParamInfo<Backend>& p) {
  return BackendName(p.param);
}

#define PLAN_BACKENDS(suite)                                                        \
  INSTANTIATE_TEST_SUITE_P(Backends, suite,                                         \
                           ::testing::Values(Backend::SQLite, Backend::PostgreSQL), \
                           ::server_test::ParamName)

}  // namespace server_test
