// The plan history: every line SetPlanOper writes is recorded with who, from where and
// when, in the transaction of the change; what is refused or fails leaves no row.
#include <regex>

#include "plan_fixture.h"

namespace server_test {
namespace {

using PlanHistory = PlanServerTest;

const char* kMonth = "2024-03-01";

json Insert(const json& row) { return {{"op", "insert"}, {"row", row}}; }
json Update(const json& old, const json& row) {
  return {{"op", "update"}, {"old", old}, {"row", row}};
}
json Delete(const json& old) { return {{"op", "delete"}, {"old", old}}; }

json O1P111() { return PlanRow("010101", "O1", "P111", 20.4, "T1", kMonth); }
json O1P112() { return PlanRow("010102", "O1", "P112", 30.0, "T1", kMonth); }

class History : public PlanServerTest {
 protected:
  // The history rows, oldest first, as "what op process team month before after
  // operator-name tree-code process-name" lines.
  std::string Rows() {
    std::string out;
    data_->db().Query(
        "SELECT TPALTERACAO, CDOPERADOR, CDPROCESSO, CDEQUIPETRAB, DTPLAMESEQUIPE, VRPERCANTES, "
        "VRPERCDEPOIS, NMOPERADOR, CDARVPROCESS, NMPROCESSO FROM PLANHIST ORDER BY NRPLANHIST",
        {}, [&](const platform::SqlRow& r) {
          out += r.Text(0) + " " + r.Text(1) + " " + r.Text(2) + " " + r.Text(3) + " " +
                 r[4].DebugText().substr(0, 10) + " " + r[5].DebugText() + " " + r[6].DebugText() +
                 " " + r.Text(7) + " " + r.Text(8) + " " + r.Text(9) + "\n";
        });
    return out;
  }
  std::string Count() { return data_->Scalar("SELECT COUNT(*) FROM PLANHIST"); }
};

TEST_P(History, EachWrittenLineRecordedWithWhoWhereAndWhen) {
  RawConnection c = Connect();
  ASSERT_EQ(SetPlan(c, json::array({
                           Insert(PlanRow("010103", "O1", "P113", 25.5, "T1", kMonth)),
                           Update(O1P112(), PlanRow("010102", "O1", "P112", 44.5, "T1", kMonth)),
                           Delete(O1P111()),
                       }))["status"],
            "ok");
  // A line saved unchanged is no change; one moved to another process left its key.
  ASSERT_EQ(SetPlan(c, json::array({
                           Update(PlanRow("010102", "O1", "P112", 44.5, "T1", kMonth),
                                  PlanRow("010102", "O1", "P112", 44.5, "T1", kMonth)),
                           Update(PlanRow("010103", "O1", "P113", 25.5, "T1", kMonth),
                                  PlanRow("010104", "O1", "P114", 25.5, "T1", kMonth)),
                       }))["status"],
            "ok");
  // The names as they were when written, whatever becomes of them.
  data_->Exec("UPDATE PROCESSO SET NMPROCESSO = 'Outro' WHERE CDPROCESSO = 'P113'");
  EXPECT_EQ(
      Rows(),
      "insert O1 P113 T1 2024-03-01 null 25.5 Ana 010103 Montagem - Inspeção\n"
      "change O1 P112 T1 2024-03-01 30 44.5 Ana 010102 Montagem - Execução\n"
      "delete O1 P111 T1 2024-03-01 20.399999999999999 null Ana 010101 Montagem - Preparação\n"
      "delete O1 P113 T1 2024-03-01 25.5 null Ana 010103 Montagem - Inspeção\n"
      "insert O1 P114 T1 2024-03-01 null 25.5 Ana 010104 Montagem - Registro\n");
  EXPECT_EQ(data_->Scalar("SELECT COUNT(*) FROM PLANHIST WHERE CDLOGIN = 'local' AND "
                          "DSORIGEM = '127.0.0.1'"),
            "5");
  const std::string when = data_->Scalar("SELECT MIN(DSMOMENTO) FROM PLANHIST");
  EXPECT_TRUE(std::regex_match(when, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
      << when;
}

// Records what was stored: a delta refused anywhere, even after changes that passed
// their checks, leaves no row.
TEST_P(History, RefusedDeltaLeavesNoRow) {
  RawConnection c = Connect();
  const json refused[] = {
      // Over 100 once the second change is in.
      json::array({Insert(PlanRow("010103", "O1", "P113", 25, "T1", kMonth)),
                   Insert(PlanRow("010104", "O1", "P114", 30, "T1", kMonth))}),
      // Changed by another in the meantime.
      json::array({Update(PlanRow("010102", "O1", "P112", 31, "T1", kMonth),
                          PlanRow("010102", "O1", "P112", 32, "T1", kMonth))}),
      // A valid delete, then a line already planned.
      json::array({Delete(O1P111()), Insert(PlanRow("010102", "O1", "P112", 5, "T1", kMonth))}),
  };
  for (const json& delta : refused) {
    SCOPED_TRACE(delta.dump());
    EXPECT_EQ(SetPlan(c, delta)["status"], "error");
  }
  EXPECT_EQ(Count(), "0");
}

// The copy of the previous month writes one delta of inserts per operator.
TEST_P(History, CopiedLinesRecordedAsInserts) {
  RawConnection c = Connect();
  ASSERT_EQ(SetPlan(c, json::array(
                           {Insert(PlanRow("010101", "O3", "P111", 60, "T2", kMonth)),
                            Insert(PlanRow("010102", "O3", "P112", 40, "T2", kMonth))}))["status"],
            "ok");
  EXPECT_EQ(Rows(),
            "insert O3 P111 T2 2024-03-01 null 60 Carla 010101 Montagem - Preparação\n"
            "insert O3 P112 T2 2024-03-01 null 40 Carla 010102 Montagem - Execução\n");
}

// A failure between the plan's change and its history row (here the history's insert
// itself failing) leaves neither.
TEST_P(History, FailureBeforeTheHistoryRowLeavesNeither) {
  if (GetParam() == Backend::SQLite) {
    data_->db().Execute(
        "CREATE TRIGGER TG_FAIL BEFORE INSERT ON PLANHIST BEGIN SELECT RAISE(ABORT, 'no "
        "history'); END");
  } else {
    data_->db().Execute(
        "CREATE FUNCTION TG_FAIL() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE "
        "EXCEPTION 'no history'; END $$");
    data_->db().Execute(
        "CREATE TRIGGER TG_FAIL BEFORE INSERT ON PLANHIST FOR EACH ROW EXECUTE FUNCTION "
        "TG_FAIL()");
  }
  const std::string before = PlanTable();
  RawConnection c = Connect();
  const json answer =
      SetPlan(c, json::array({Update(O1P112(), PlanRow("010102", "O1", "P112", 44, "T1", kMonth)),
                              Insert(PlanRow("010103", "O1", "P113", 5, "T1", kMonth))}));
  EXPECT_FALSE(answer.contains("status")) << answer.dump();  // an error object, not ok
  EXPECT_EQ(PlanTable(), before);
  EXPECT_EQ(Count(), "0");
}

PLAN_BACKENDS(History);

}  // namespace
}  // namespace server_test
