// GetPlanEquipOper on the small fixture: the team's operators with their hours and
// every plan line of the month in one packet, operators without lines included.
#include "plan_fixture.h"

namespace server_test {
namespace {

using TeamMatrix = PlanServerTest;

json Result(RawConnection& c, const char* team, const char* date) {
  json r = c.Call("GetPlanEquipOper", json::array({team, date}));
  EXPECT_EQ(r["result"]["status"], "ok") << r.dump();
  return r["result"]["data"];
}

TEST_P(TeamMatrix, OperatorsByNameWithTheirLinesByTreeCode) {
  // Davi has no line this month. Ana's lines were stored 010102 first.
  data_->Exec("INSERT INTO OPERADOR VALUES ('O4', 'Davi', 'T1', 4)");
  RawConnection c = Connect();
  json d = Result(c, "T1", "2024-03-20T10:00:00");
  EXPECT_EQ(d["fields"], json::parse(R"([
      {"name":"CDOPERADOR","type":"string","size":12},
      {"name":"NMOPERADOR","type":"string","size":40},
      {"name":"HORAS","type":"float"},
      {"name":"CDPROCESSO","type":"string","size":10},
      {"name":"CDARVPROCESS","type":"string","size":20},
      {"name":"NMPROCESSO","type":"string","size":100},
      {"name":"VRPERCTEMPOEST","type":"float"}])"));
  EXPECT_EQ(d["rows"], json::parse(R"([
      ["O1","Ana",160.0,"P111","010101","Montagem - Preparação",20.4],
      ["O1","Ana",160.0,"P112","010102","Montagem - Execução",30.0],
      ["O2","Bruno",120.0,"P111","010101","Montagem - Preparação",100.0],
      ["O4","Davi",80.0,null,null,null,null]])"));
}

TEST_P(TeamMatrix, MonthsAndTeamsApart) {
  RawConnection c = Connect();
  // February: 21 working days (no holiday in the fixture); only Ana's P113.
  EXPECT_EQ(Result(c, "T1", "2024-02-01T00:00:00")["rows"], json::parse(R"([
      ["O1","Ana",168.0,"P113","010103","Montagem - Inspeção",50.0],
      ["O2","Bruno",126.0,null,null,null,null]])"));
  // Carla is T2's; an unknown team and a team code with trailing blanks have nobody.
  EXPECT_EQ(Result(c, "T2", "2024-03-01T00:00:00")["rows"].size(), 1u);
  EXPECT_TRUE(Result(c, "T9", "2024-03-01T00:00:00")["rows"].empty());
  EXPECT_TRUE(Result(c, "T1 ", "2024-03-01T00:00:00")["rows"].empty());
}

// Both lists by name in Portuguese order, whatever the database's own collation (the
// throwaway PostgreSQL cluster's is C.UTF-8, byte order, as SQLite's BINARY is).
TEST_P(TeamMatrix, NamesInPortugueseOrder) {
  const std::vector<std::string> in_order = {
      "Álvaro", "Ana",    "Ângela", "Antônio", "Débora", "Diego",
      "Fábio",  "Felipe", "Ícaro",  "Igor",    "Otávio", "Oto",
  };
  data_->Exec("INSERT INTO EQUIPETRAB VALUES ('T3', 'Equipe Três')");
  // Stored in an order of their own.
  for (size_t i = 0; i < in_order.size(); ++i) {
    const size_t n = (i * 5 + 3) % in_order.size();
    data_->Exec("INSERT INTO OPERADOR VALUES ('N" + std::to_string(i) + "', '" + in_order[n] +
                "', 'T3', 8)");
  }
  RawConnection c = Connect();
  const auto names = [](const json& data) {
    std::vector<std::string> out;
    for (const json& row : data["rows"]) out.push_back(row[1]);
    return out;
  };
  json list = c.Call("GetTempPlanOper", json::array({"T3", "2024-03-20T10:00:00"}));
  EXPECT_EQ(names(list["result"]["data"]), in_order) << list.dump();
  EXPECT_EQ(names(Result(c, "T3", "2024-03-20T10:00:00")), in_order);
}

PLAN_BACKENDS(TeamMatrix);

}  // namespace
}  // namespace server_test
