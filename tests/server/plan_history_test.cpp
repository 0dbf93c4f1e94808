// The plan history: every line SetPlanOper writes is recorded with who, from where and
// when, in the transaction of the change; what is refused or fails leaves no row.
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "plan_fixture.h"
#include "protocol/result_columns.h"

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

// The view's method: a team's month newest first, filtered, paged by the last number seen.
TEST_P(History, TeamMonthNewestFirstFilteredAndPaged) {
  RawConnection c = Connect();
  ASSERT_EQ(SetPlan(c, json::array({Update(O1P112(), PlanRow("010102", "O1", "P112", 35, "T1",
                                                             kMonth))}))["status"],
            "ok");
  ASSERT_EQ(
      SetPlan(c, json::array({Insert(PlanRow("010103", "O3", "P113", 5, "T2", kMonth))}))["status"],
      "ok");
  ASSERT_EQ(SetPlan(c, json::array({Delete(O1P111())}))["status"], "ok");
  // Another month of the team, written before (by another system's import, say).
  data_->Exec(
      "INSERT INTO PLANHIST (CDEQUIPETRAB, DTPLAMESEQUIPE, CDOPERADOR, CDPROCESSO, TPALTERACAO, "
      "VRPERCANTES, VRPERCDEPOIS, CDLOGIN, DSORIGEM, DSMOMENTO) VALUES ('T1', '2024-02-01', "
      "'O1', 'P113', 'insert', NULL, 50, 'local', '', '2024-02-10 10:00:00+00:00')");
  const auto page = [&](const std::string& team, const std::string& op, const std::string& p,
                        const std::string& after) {
    json r = c.Call("GetHistPlanEquip", json::array({team, Iso(kMonth), op, p, after}));
    return r["result"];
  };
  const json all = page("T1", "", "", "")["data"];
  std::vector<std::string> names;
  for (const json& f : all["fields"]) names.push_back(f["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"NRPLANHIST", "DSMOMENTO", "CDLOGIN", "DSORIGEM",
                                             "TPALTERACAO", "CDOPERADOR", "NMOPERADOR",
                                             "CDPROCESSO", "CDARVPROCESS", "NMPROCESSO",
                                             "VRPERCANTES", "VRPERCDEPOIS"}));
  ASSERT_EQ(all["rows"].size(), 2u) << all.dump();
  const auto tail = [](const json& row) {  // from CDLOGIN on, but the moment
    json out = json::array({row[2], row[3]});
    for (size_t i = 4; i < row.size(); ++i) out.push_back(row[i]);
    return out;
  };
  EXPECT_EQ(tail(all["rows"][0]), json::parse(R"(["local","127.0.0.1","delete","O1","Ana","P111",
      "010101","Montagem - Preparação",20.4,null])"));
  EXPECT_EQ(tail(all["rows"][1]), json::parse(R"(["local","127.0.0.1","change","O1","Ana","P112",
      "010102","Montagem - Execução",30.0,35.0])"));
  EXPECT_GT(all["rows"][0][0], all["rows"][1][0]);
  EXPECT_EQ(page("T1", "O1", "P112", "")["data"]["rows"].size(), 1u);
  EXPECT_EQ(page("T1", "O2", "", "")["data"]["rows"].size(), 0u);
  EXPECT_EQ(page("T1", "", "P111", "")["data"]["rows"].size(), 1u);
  EXPECT_EQ(page("T2", "", "", "")["data"]["rows"].size(), 1u);
  EXPECT_EQ(page("T9", "", "", "")["data"]["rows"].size(), 0u);

  // 450 more rows of the month: pages of 200, 200, 50 and then none, each older than the
  // one before, none twice.
  data_->Exec(
      "INSERT INTO PLANHIST (CDEQUIPETRAB, DTPLAMESEQUIPE, CDOPERADOR, CDPROCESSO, TPALTERACAO, "
      "VRPERCANTES, VRPERCDEPOIS, CDLOGIN, DSORIGEM, DSMOMENTO) WITH RECURSIVE N(I) AS (SELECT "
      "1 UNION ALL SELECT I + 1 FROM N WHERE I < 450) SELECT 'T3', '2024-03-01', 'O9', 'P111', "
      "'change', I, I + 1, 'local', '', '2024-03-15 10:00:00+00:00' FROM N");
  std::string after;
  std::vector<size_t> sizes;
  int64_t last = std::numeric_limits<int64_t>::max();
  for (int i = 0; i < 5; ++i) {
    const json rows = page("T3", "", "", after)["data"]["rows"];
    sizes.push_back(rows.size());
    if (rows.empty()) break;
    for (const json& r : rows) {
      EXPECT_LT(r[0].get<int64_t>(), last);
      last = r[0].get<int64_t>();
    }
    after = std::to_string(last);
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{200, 200, 50, 0}));
  // The client reads pages until a short one: the page it counts on is the one served.
  EXPECT_EQ(sizes[0], protocol::kHistoryPageRows);

  for (const char* bad : {"x", "-1", "0", "12a", " 12", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(page("T1", "", "", bad),
              json::parse(R"({"status":"error","message":"Página do histórico inválida"})"));
  }
}

PLAN_BACKENDS(History);

// On PostgreSQL the history is no point every saver waits on: while another saver's
// transaction holds its history row of the same team and month uncommitted, a save of
// another operator goes through (it would fail busy after the short time-out if it
// waited).
class HistoryWriters : public History {
 protected:
  std::vector<std::string> ServerArgs() const override { return {"--busy-timeout-ms", "2000"}; }
};

TEST_P(HistoryWriters, SaversOfDistinctOperatorsDoNotWaitForEachOther) {
  if (GetParam() != Backend::PostgreSQL) GTEST_SKIP() << "SQLite lets one writer in at a time";
  auto other = platform::Database::Open(data_->url());
  other->Begin();
  other->Execute("SELECT CDOPERADOR FROM OPERADOR WHERE CDOPERADOR = 'O1' FOR UPDATE");
  other->Execute(
      "UPDATE PLANOPER SET VRPERCTEMPOEST = 31 WHERE CDOPERADOR = 'O1' AND CDPROCESSO = 'P112'");
  other->Execute(
      "INSERT INTO PLANHIST (CDEQUIPETRAB, DTPLAMESEQUIPE, CDOPERADOR, CDPROCESSO, TPALTERACAO, "
      "VRPERCANTES, VRPERCDEPOIS, CDLOGIN, DSORIGEM, DSMOMENTO) VALUES ('T1', '2024-03-01', "
      "'O1', 'P112', 'change', 30, 31, 'local', '', '2024-03-15 10:00:00+00:00')");
  RawConnection c = Connect();
  EXPECT_EQ(SetPlan(c, json::array({Update(PlanRow("010101", "O2", "P111", 100, "T1", kMonth),
                                           PlanRow("010101", "O2", "P111", 90, "T1", kMonth))})),
            json::parse(R"({"status":"ok","data":null})"));
  other->Rollback();
  EXPECT_EQ(Rows(), "change O2 P111 T1 2024-03-01 100 90 Bruno 010101 Montagem - Preparação\n");
}

PLAN_BACKENDS(HistoryWriters);

}  // namespace
}  // namespace server_test
