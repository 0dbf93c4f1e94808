// GetPlanEquip against the team plan summed straight from the base tables, after
// writes made with plain SQL beside the service (as the factory floor's systems write
// worked hours), and after upgrades from the stored databases of every earlier schema.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>

#include "plan_fixture.h"
#include "planning/available_hours.h"
#include "server/schema.h"

namespace server_test {
namespace {

const char* const kTeams[] = {"T1", "T2", "T9"};
struct Month {
  const char* first;
  const char* next;
};
const Month kMonths[] = {
    {"2024-02-01", "2024-03-01"}, {"2024-03-01", "2024-04-01"}, {"2024-04-01", "2024-05-01"}};

// Each operator of `team` with an absence or a dated schedule that counts in the month,
// with the difference they make to its hours in the month (planning::AvailableHours of
// its rows, read one by one). The working days are the month's less FERIADO's and the
// team's plant's holidays.
std::map<std::string, double> AwayDifference(platform::Database& db, const std::string& team,
                                             const Month& month, double* team_days) {
  const platform::TDateTime m = platform::FromIsoText(month.first);
  const platform::TDateTime n = platform::FromIsoText(month.next);
  std::vector<platform::TDateTime> holidays;
  const platform::SqlColumnTypes dates = {{"D", platform::FieldType::DateTime},
                                          {"E", platform::FieldType::DateTime},
                                          {"H", platform::FieldType::Float}};
  const auto holiday = [&](const platform::SqlRow& r) { holidays.push_back(r.Date(0)); };
  db.Query("SELECT DTFERIADO AS D FROM FERIADO", {}, holiday, dates);
  db.Query(
      "SELECT F.DTFERIADO AS D FROM FERIADOPLANTA F JOIN EQUIPEPLANTA E ON E.CDPLANTA = "
      "F.CDPLANTA WHERE E.CDEQUIPETRAB = :T",
      {{"T", team}}, holiday, dates);
  const auto days = planning::MonthWorkingDays(m, holidays);
  *team_days = static_cast<double>(days.size());
  std::vector<std::pair<std::string, double>> operators;
  db.Query(
      "SELECT CDOPERADOR, VRHORASDIA AS H FROM OPERADOR WHERE CDEQUIPETRAB = :T", {{"T", team}},
      [&](const platform::SqlRow& r) { operators.emplace_back(r.Text(0), r.Float(1)); }, dates);
  std::map<std::string, double> out;
  for (const auto& [op, base] : operators) {
    std::vector<planning::Schedule> schedules;
    std::vector<planning::Absence> absences;
    db.Query(
        "SELECT DTINICIO AS D, VRHORASDIA AS H FROM JORNADAOPER WHERE CDOPERADOR = :O", {{"O", op}},
        [&](const platform::SqlRow& r) {
          if (r.Date(0) < n) schedules.push_back({r.Date(0), r.Float(1)});
        },
        dates);
    db.Query(
        "SELECT DTINICIO AS D, DTFIM AS E, TPAUSENCIA, VRHORASDIA AS H FROM AUSENCIA WHERE "
        "CDOPERADOR = :O",
        {{"O", op}},
        [&](const platform::SqlRow& r) {
          if (r.Date(1) < m || !(r.Date(0) < n)) return;
          planning::Absence a{r.Date(0), r.Date(1), planning::FindAbsenceKind(r.Text(2))->kind, {}};
          if (!r[3].IsNull()) a.hours_a_day = r.Float(3);
          absences.push_back(a);
        },
        dates);
    if (schedules.empty() && absences.empty()) continue;
    out[op] =
        planning::AvailableHours(days, base, schedules, absences).available - *team_days * base;
  }
  return out;
}

// The team plan computed from PLANOPER, APONTAMENTO, OPERADOR and PROCESSO alone: each
// part summed by process over the team's operators' rows, as the service did before it
// kept sums, then the same arithmetic and order as the service's answer; an operator
// away or on a dated schedule adds its percentage of its difference (AwayDifference).
json Reference(platform::Database& db, RawConnection& c, const std::string& team,
               const Month& month) {
  const platform::TDateTime m = platform::FromIsoText(month.first);
  double days = static_cast<double>(
      c.Call("GetDiasUteis", json::array({month.first}))["result"]["data"]["rows"].size());
  double team_days = 0;
  const std::map<std::string, double> away = AwayDifference(db, team, month, &team_days);
  if (team_days != days) days = team_days;  // the plant's own holidays
  std::map<std::string, double> away_hours;
  db.Query(
      "SELECT PO.CDOPERADOR, PO.CDPROCESSO, PO.VRPERCTEMPOEST AS S FROM OPERADOR O JOIN "
      "PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR WHERE O.CDEQUIPETRAB = :T AND "
      "PO.DTPLAMESEQUIPE = :M",
      {{"T", team}, {"M", m}},
      [&](const platform::SqlRow& r) {
        if (const auto it = away.find(r.Text(0)); it != away.end()) {
          away_hours[r.Text(1)] += r.Float(2) / 100.0 * it->second;
        }
      },
      {{"S", platform::FieldType::Float}});
  struct Line {
    std::string tree, code, name;
    std::optional<double> planned, worked;
  };
  std::map<std::string, Line> lines;
  db.Query(
      "SELECT PO.CDPROCESSO, SUM(PO.VRPERCTEMPOEST * O.VRHORASDIA) AS S FROM OPERADOR O "
      "JOIN PLANOPER PO ON PO.CDOPERADOR = O.CDOPERADOR WHERE O.CDEQUIPETRAB = :T AND "
      "PO.DTPLAMESEQUIPE = :M GROUP BY PO.CDPROCESSO",
      {{"T", team}, {"M", m}},
      [&](const platform::SqlRow& r) { lines[r.Text(0)].planned = r.Float(1); },
      {{"S", platform::FieldType::Float}});
  db.Query(
      "SELECT A.CDPROCESSO, SUM(A.VRHORAS) AS S FROM OPERADOR O JOIN APONTAMENTO A ON "
      "A.CDOPERADOR = O.CDOPERADOR WHERE O.CDEQUIPETRAB = :T AND A.DTAPONTAMENTO >= :M "
      "AND A.DTAPONTAMENTO < :N GROUP BY A.CDPROCESSO",
      {{"T", team}, {"M", m}, {"N", platform::FromIsoText(month.next)}},
      [&](const platform::SqlRow& r) { lines[r.Text(0)].worked = r.Float(1); },
      {{"S", platform::FieldType::Float}});
  std::vector<Line> sorted;
  db.Query("SELECT CDPROCESSO, NMPROCESSO, CDARVPROCESS FROM PROCESSO", {},
           [&](const platform::SqlRow& r) {
             auto it = lines.find(r.Text(0));
             if (it == lines.end()) return;
             it->second.code = r.Text(0);
             it->second.name = r.Text(1);
             it->second.tree = r.Text(2);
             sorted.push_back(it->second);
           });
  std::sort(sorted.begin(), sorted.end(), [](const Line& a, const Line& b) {
    return std::tie(a.tree, a.code) < std::tie(b.tree, b.code);
  });
  json rows = json::array();
  for (const Line& l : sorted) {
    double planned = l.planned.value_or(0.0) / 100.0 * days;
    if (const auto it = away_hours.find(l.code); it != away_hours.end()) planned += it->second;
    rows.push_back({l.code, l.name, planned, l.worked.value_or(0.0)});
  }
  return rows;
}

class TeamPlan : public PlanServerTest {
 protected:
  // Every team and month of the fixture's answer against the reference, values
  // compared exactly and floats kept floats.
  void ExpectAllMatch() {
    RawConnection c = Connect();
    for (const char* team : kTeams) {
      for (const Month& month : kMonths) {
        SCOPED_TRACE(std::string(team) + " " + month.first);
        json r =
            c.Call("GetPlanEquip", json::array({team, std::string(month.first) + "T00:00:00"}));
        ASSERT_EQ(r["result"]["status"], "ok") << r.dump();
        const json& rows = r["result"]["data"]["rows"];
        EXPECT_EQ(rows, Reference(data_->db(), c, team, month));
        for (const json& row : rows) {
          EXPECT_TRUE(row[2].is_number_float() && row[3].is_number_float()) << row.dump();
        }
      }
    }
  }

  // The operators and their rows as the fixture made them.
  void ResetToFixture() {
    data_->Exec(
        "DELETE FROM APONTAMENTO; DELETE FROM PLANOPER; DELETE FROM FERIADO; "
        "DELETE FROM AUSENCIA; DELETE FROM JORNADAOPER; DELETE FROM FERIADOPLANTA; "
        "DELETE FROM EQUIPEPLANTA; DELETE FROM OPERADOR");
    const std::string fixture = kFixtureSql;
    data_->Exec(fixture.substr(fixture.find("INSERT INTO OPERADOR")));
  }

  // Until the backend `pid` waits for a lock (true), or `done` says its statement ended
  // without waiting (false); at most 20 s.
  bool AwaitLockWait(const std::string& pid, const std::atomic<bool>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until) {
      if (data_->Scalar("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND pid = " + pid) !=
          "0") {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

TEST_P(TeamPlan, MatchesBaseTablesAfterPlainSqlWrites) {
  struct Case {
    const char* name;
    const char* sql;  // run on the database beside the server, after the fixture
  } cases[] = {
      {"the fixture as inserted", ""},
      {"worked rows moved between months",
       "UPDATE APONTAMENTO SET DTAPONTAMENTO = '2024-04-02' WHERE CDOPERADOR = 'O2' AND "
       "DTAPONTAMENTO = '2024-03-06';"
       "UPDATE APONTAMENTO SET DTAPONTAMENTO = '2024-03-28' WHERE CDOPERADOR = 'O1' AND "
       "DTAPONTAMENTO = '2024-02-29'"},
      {"worked rows moved between operators, teams and processes",
       "UPDATE APONTAMENTO SET CDOPERADOR = 'O3' WHERE CDOPERADOR = 'O1' AND DTAPONTAMENTO = "
       "'2024-03-04';"
       "UPDATE APONTAMENTO SET CDPROCESSO = 'P114' WHERE CDOPERADOR = 'O2' AND DTAPONTAMENTO = "
       "'2024-03-31'"},
      {"an operator moves to another team with its plans and hours",
       "UPDATE OPERADOR SET CDEQUIPETRAB = 'T2' WHERE CDOPERADOR = 'O2'"},
      {"an operator's hours a day change",
       "UPDATE OPERADOR SET VRHORASDIA = 7.5 WHERE CDOPERADOR = 'O1'"},
      {"the last worked row of a process removed, and all of a month",
       "DELETE FROM APONTAMENTO WHERE CDPROCESSO = 'P113';"
       "DELETE FROM APONTAMENTO WHERE DTAPONTAMENTO >= '2024-04-01'"},
      {"worked only and planned only",
       "INSERT INTO APONTAMENTO VALUES ('O1', 'P114', '2024-04-03', 2.25);"
       "INSERT INTO PLANOPER VALUES ('O3', '2024-04-01', 'P112', 'T2', 12.5)"},
      // Summed again from the rows, never by adding differences: 0.1 + 0.2 - 0.1 is
      // 0.20000000000000004, the row left says 0.2.
      {"hours added, taken back and changed",
       "INSERT INTO APONTAMENTO VALUES ('O1', 'P114', '2024-03-11', 0.1);"
       "INSERT INTO APONTAMENTO VALUES ('O1', 'P114', '2024-03-12', 0.2);"
       "DELETE FROM APONTAMENTO WHERE CDPROCESSO = 'P114' AND DTAPONTAMENTO = '2024-03-11';"
       "UPDATE APONTAMENTO SET VRHORAS = 0.3 WHERE CDOPERADOR = 'O1' AND DTAPONTAMENTO = "
       "'2024-03-04'"},
      {"plan rows moved, changed and removed",
       "UPDATE PLANOPER SET DTPLAMESEQUIPE = '2024-04-01' WHERE CDOPERADOR = 'O1' AND "
       "CDPROCESSO = 'P112';"
       "UPDATE PLANOPER SET VRPERCTEMPOEST = 37.5 WHERE CDOPERADOR = 'O2';"
       "UPDATE PLANOPER SET CDOPERADOR = 'O3' WHERE CDOPERADOR = 'O1' AND CDPROCESSO = 'P111';"
       "DELETE FROM PLANOPER WHERE DTPLAMESEQUIPE = '2024-02-01'"},
      {"a plan row moved and changed at once, and changed with its key set as it was",
       "UPDATE PLANOPER SET CDPROCESSO = 'P114', VRPERCTEMPOEST = 12 WHERE CDOPERADOR = 'O1' AND "
       "CDPROCESSO = 'P112';"
       "UPDATE PLANOPER SET CDOPERADOR = CDOPERADOR, CDPROCESSO = 'P111', VRPERCTEMPOEST = 5 "
       "WHERE CDOPERADOR = 'O2' AND CDPROCESSO = 'P111'"},
      // The same for plans: 0.1 h a day of one operator and 0.2 h of another in one
      // process, the first taken back, then the second's hours a day changed.
      {"percentages added, taken back and changed",
       "INSERT INTO PLANOPER VALUES ('O1', '2024-04-01', 'P114', 'T1', 1.25);"
       "INSERT INTO PLANOPER VALUES ('O2', '2024-04-01', 'P114', 'T1', 3.333333333333333);"
       "DELETE FROM PLANOPER WHERE CDOPERADOR = 'O1' AND DTPLAMESEQUIPE = '2024-04-01';"
       "UPDATE OPERADOR SET VRHORASDIA = 1.5 WHERE CDOPERADOR = 'O2'"},
      // The team plan matches the month's first day only; such a row counts nowhere.
      {"a plan dated off the month's first day",
       "INSERT INTO PLANOPER VALUES ('O1', '2024-03-05', 'P114', 'T1', 40)"},
      {"a team emptied", "UPDATE OPERADOR SET CDEQUIPETRAB = 'T2' WHERE CDEQUIPETRAB = 'T1'"},
      // Absences and schedules are read as the team plan is asked for: whatever wrote
      // them, the plan follows at once.
      {"absences across months, overlapping, part-day and on a holiday",
       "INSERT INTO AUSENCIA VALUES ('O1', '2024-02-26', '2024-03-08', 'ferias', NULL);"
       "INSERT INTO AUSENCIA VALUES ('O2', '2024-03-11', '2024-03-13', 'atestado', NULL);"
       "INSERT INTO AUSENCIA VALUES ('O2', '2024-03-12', '2024-03-15', 'folga', NULL);"
       "INSERT INTO AUSENCIA VALUES ('O2', '2024-03-25', '2024-03-29', 'treinamento', 2.5);"
       "INSERT INTO AUSENCIA VALUES ('O3', '2024-03-01', '2024-04-30', 'licenca', NULL)"},
      {"an absence written, moved and removed",
       "INSERT INTO AUSENCIA VALUES ('O1', '2024-03-04', '2024-03-22', 'ferias', NULL);"
       "INSERT INTO AUSENCIA VALUES ('O2', '2024-03-04', '2024-03-05', 'folga', NULL);"
       "UPDATE AUSENCIA SET DTINICIO = '2024-04-01', DTFIM = '2024-04-05' WHERE CDOPERADOR = "
       "'O1';"
       "DELETE FROM AUSENCIA WHERE CDOPERADOR = 'O2'"},
      {"schedules from before and inside the month, and an absence on the shorter days",
       "INSERT INTO JORNADAOPER VALUES ('O1', '2023-01-02', 7.5);"
       "INSERT INTO JORNADAOPER VALUES ('O1', '2024-03-18', 4);"
       "INSERT INTO JORNADAOPER VALUES ('O2', '2024-04-01', 8);"
       "INSERT INTO AUSENCIA VALUES ('O1', '2024-03-20', '2024-03-21', 'outro', 6)"},
      {"a schedule changed, then the operator's hours a day",
       "INSERT INTO JORNADAOPER VALUES ('O2', '2024-03-11', 3.3);"
       "UPDATE JORNADAOPER SET VRHORASDIA = 6.6 WHERE CDOPERADOR = 'O2';"
       "UPDATE OPERADOR SET VRHORASDIA = 7.1 WHERE CDOPERADOR = 'O2'"},
      {"the plant's own holidays, one inside an absence",
       "INSERT INTO EQUIPEPLANTA VALUES ('T1', 'JOINVILLE');"
       "INSERT INTO FERIADOPLANTA VALUES ('JOINVILLE', '2024-03-19', 'Aniversário');"
       "INSERT INTO FERIADOPLANTA VALUES ('JOINVILLE', '2024-03-29', 'Paixão de Cristo');"
       "INSERT INTO FERIADOPLANTA VALUES ('OUTRA', '2024-03-20', 'Outra cidade');"
       "INSERT INTO AUSENCIA VALUES ('O1', '2024-03-18', '2024-03-19', 'folga', NULL)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    data_->Exec(k.sql);
    ExpectAllMatch();
    ResetToFixture();
  }
}

// Writes through the service itself go through the same triggers.
TEST_P(TeamPlan, FollowsSetPlanOper) {
  RawConnection c = Connect();
  json insert = {{"op", "insert"},
                 {"row", PlanRow("010104", "O1", "P114", 25, "T1", "2024-03-01")}};
  ASSERT_EQ(SetPlan(c, json::array({insert}))["status"], "ok");
  ExpectAllMatch();
}

// Two writers of the same team month at once, each in its own transaction: the second
// waits for the first at the sum's row and then sums what the first committed too.
TEST_P(TeamPlan, ConcurrentWritersOfOneGroup) {
  auto first = platform::Database::Open(data_->url());
  auto second = platform::Database::Open(data_->url());
  const bool pg = GetParam() == Backend::PostgreSQL;
  const int64_t first_pid = pg ? BackendPid(*first) : 0;
  first->Begin(platform::SqlLock::Immediate);
  first->Execute("INSERT INTO APONTAMENTO VALUES ('O1', 'P112', '2024-03-07', 1.5)");
  std::atomic<bool> second_done = false;
  std::thread other([&] {
    second->Begin(platform::SqlLock::Immediate);
    second->Execute("INSERT INTO APONTAMENTO VALUES ('O2', 'P112', '2024-03-08', 2.5)");
    second->Commit();
    second_done = true;
  });
  // The second waits for the first (at BEGIN on SQLite, at the sum's row on PostgreSQL)
  // before the first commits.
  EXPECT_TRUE(AwaitTrue([&] {
    return pg ? data_->WaitingBehind(first_pid) >= 1 : SleepingThreads(getpid()) >= 1;
  })) << "the second writer never waited";
  EXPECT_FALSE(second_done);
  first->Commit();
  other.join();
  ExpectAllMatch();
  RawConnection c = Connect();
  json rows =
      c.Call("GetPlanEquip", json::array({"T1", "2024-03-01T00:00:00"}))["result"]["data"]["rows"];
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][0], "P112");
  EXPECT_EQ(rows[1][3], 4.0);
}

// Another program's transaction holds a plan row that a SetPlanOper changes, and then
// records worked hours of the same operator, whose row the SetPlanOper has locked:
// PostgreSQL ends one of the two, here the SetPlanOper (it waited first), and the
// service runs its delta again once the other transaction is through, so the planner's
// change is stored all the same.
TEST_P(TeamPlan, DeadlockedChangeIsRunAgain) {
  if (GetParam() != Backend::PostgreSQL) GTEST_SKIP() << "row locks: PostgreSQL";
  auto other = platform::Database::Open(data_->url());
  const int64_t other_pid = BackendPid(*other);
  // Only the planner's backend looks for the deadlock in time: PostgreSQL ends the
  // transaction whose check finds it, which then is always the SetPlanOper's.
  other->Execute("SET deadlock_timeout = '10min'");
  other->Begin(platform::SqlLock::Immediate);
  other->Execute(
      "UPDATE PLANOPER SET VRPERCTEMPOEST = VRPERCTEMPOEST WHERE CDOPERADOR = 'O1' AND "
      "DTPLAMESEQUIPE = '2024-03-01' AND CDPROCESSO = 'P112'");
  json answer;
  std::thread planner([&] {
    RawConnection c = Connect();
    answer = SetPlan(
        c, json::array({{{"op", "update"},
                         {"old", PlanRow("010102", "O1", "P112", 30, "T1", "2024-03-01")},
                         {"row", PlanRow("010102", "O1", "P112", 35, "T1", "2024-03-01")}}}));
  });
  // The planner's delta holds the operator and waits for the plan row.
  EXPECT_TRUE(AwaitTrue([&] { return data_->WaitingBehind(other_pid) >= 1; }))
      << "the planner's delta never waited for the plan row";
  other->Execute("INSERT INTO APONTAMENTO VALUES ('O1', 'P113', '2024-03-08', 1)");
  other->Commit();
  planner.join();
  EXPECT_EQ(answer["status"], "ok") << answer.dump() << server_->Log();
  EXPECT_EQ(data_->Scalar("SELECT VRPERCTEMPOEST FROM PLANOPER WHERE CDOPERADOR = 'O1' AND "
                          "DTPLAMESEQUIPE = '2024-03-01' AND CDPROCESSO = 'P112'"),
            "35");
  ExpectAllMatch();
}

// One transaction moves an operator to another team while another records worked hours
// of that operator, of a process and month it had none of, each seeing only what the
// other committed: whichever writes first, the second waits for it, and the hours end
// under the team the operator joined.
TEST_P(TeamPlan, TeamChangeBesideAWorkedRowInEitherOrder) {
  if (GetParam() != Backend::PostgreSQL) GTEST_SKIP() << "one writer at a time on SQLite";
  const std::string move = "UPDATE OPERADOR SET CDEQUIPETRAB = 'T2' WHERE CDOPERADOR = 'O1'";
  const std::string work = "INSERT INTO APONTAMENTO VALUES ('O1', 'P114', '2024-03-12', 3)";
  for (const bool move_first : {true, false}) {
    SCOPED_TRACE(move_first ? "the move first" : "the worked row first");
    auto first = platform::Database::Open(data_->url());
    auto second = platform::Database::Open(data_->url());
    const std::string second_pid = [&] {
      std::string pid;
      second->Query("SELECT pg_backend_pid()", {},
                    [&](const platform::SqlRow& r) { pid = r[0].DebugText(); });
      return pid;
    }();
    first->Begin();
    first->Execute(move_first ? move : work);
    std::atomic<bool> done{false};
    std::thread other([&] {
      second->Execute(move_first ? work : move);
      done = true;
    });
    EXPECT_TRUE(AwaitLockWait(second_pid, done)) << "the second writer did not wait";
    first->Commit();
    other.join();
    EXPECT_EQ(data_->Scalar("SELECT VRREALIZADO FROM RESUMOEQUIPE WHERE CDEQUIPETRAB = 'T2' AND "
                            "DTMES = '2024-03-01' AND CDPROCESSO = 'P114'"),
              "3");
    EXPECT_EQ(data_->Scalar("SELECT COUNT(*) FROM RESUMOEQUIPE WHERE CDEQUIPETRAB = 'T1' AND "
                            "CDPROCESSO = 'P114'"),
              "0");
    ExpectAllMatch();
    ResetToFixture();
  }
}

PLAN_BACKENDS(TeamPlan);

// A database of the first schema, filled before the sums existed: the upgrade the
// server makes at start sums every team month from the rows already there.
class TeamPlanUpgrade : public ::testing::TestWithParam<Backend> {};

TEST_P(TeamPlanUpgrade, SumsTheRowsAlreadyThere) {
  if (!TestDatabase::Available(GetParam())) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
  TestDatabase data(GetParam());
  server::MigrateSchema(data.db(), 1);
  data.Exec(kFixtureSql);
  data.Exec(
      "INSERT INTO APONTAMENTO VALUES ('O1', 'P114', '2024-04-03', 0.1);"
      "INSERT INTO PLANOPER VALUES ('O3', '2024-04-01', 'P112', 'T2', 12.5)");
  ServerProcess server(data.url(), "2024-03-15");
  EXPECT_EQ(data.Scalar("SELECT MAX(VERSION) FROM SCHEMA_VERSION"),
            std::to_string(server::LatestSchemaVersion()));
  RawConnection c(server.port());
  for (const char* team : kTeams) {
    for (const Month& month : kMonths) {
      SCOPED_TRACE(std::string(team) + " " + month.first);
      json r = c.Call("GetPlanEquip", json::array({team, std::string(month.first) + "T00:00:00"}));
      EXPECT_EQ(r["result"]["data"]["rows"], Reference(data.db(), c, team, month));
    }
  }
}

PLAN_BACKENDS(TeamPlanUpgrade);

// ---- Upgrades from the stored databases of earlier schemas ------------------------------

// Loads the stored database of schema `version` into `data` with the back end's own client
// (the files hold trigger bodies, which no split on ';' survives).
void LoadStoredSchema(TestDatabase& data, int version) {
  const bool sqlite = data.backend() == Backend::SQLite;
  const std::string file = std::string(PLANNER_SCHEMA_HISTORY_DIR) + "/" +
                           (sqlite ? "sqlite" : "postgresql") + "_v" + std::to_string(version) +
                           ".sql";
  std::string command;
  if (sqlite) {
    command = "sqlite3 -bail '" + data.url().substr(7) + "' < '" + file + "'";
  } else {
    const std::string schema = data.Scalar("SELECT current_schema()");
    command = "PGOPTIONS='-c search_path=" + schema + "' psql -q -X -v ON_ERROR_STOP=1 '" +
              std::getenv("PLANNER_TEST_PG_URL") + "' -f '" + file + "' >/dev/null";
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Every base row, as text, in key order.
std::string BaseRows(TestDatabase& data) {
  std::string out;
  for (const char* sql :
       {"SELECT CDOPERADOR, DTPLAMESEQUIPE, CDPROCESSO, CDEQUIPETRAB, VRPERCTEMPOEST FROM "
        "PLANOPER ORDER BY 1, 2, 3",
        "SELECT CDOPERADOR, CDPROCESSO, DTAPONTAMENTO, VRHORAS FROM APONTAMENTO ORDER BY 1, 2, "
        "3, 4",
        "SELECT CDOPERADOR, NMOPERADOR, CDEQUIPETRAB, VRHORASDIA FROM OPERADOR ORDER BY 1",
        "SELECT CDPROCESSO, CDARVPROCESS, NMPROCESSO FROM PROCESSO ORDER BY 1",
        "SELECT CDEQUIPETRAB, NMEQUIPETRAB FROM EQUIPETRAB ORDER BY 1",
        "SELECT DTFERIADO, NMFERIADO FROM FERIADO ORDER BY 1"}) {
    data.db().Query(sql, {}, [&](const platform::SqlRow& r) {
      for (size_t i = 0; i < r.size(); ++i) out += r[i].DebugText() + "|";
      out += "\n";
    });
  }
  return out;
}

struct StoredSchema {
  Backend backend;
  int version;
};

class StoredSchemaUpgrade : public ::testing::TestWithParam<StoredSchema> {
 protected:
  void SetUp() override {
    if (!TestDatabase::Available(GetParam().backend)) {
      GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
    }
    data_ = std::make_unique<TestDatabase>(GetParam().backend);
    LoadStoredSchema(*data_, GetParam().version);
    ASSERT_EQ(data_->Scalar("SELECT MAX(VERSION) FROM SCHEMA_VERSION"),
              std::to_string(GetParam().version));
  }
  std::unique_ptr<TestDatabase> data_;
};

// Today's server upgrades the stored database at its start: every row is kept and every
// kept sum (made by the old triggers or by none) answers as the base rows sum; the new
// triggers keep them after.
TEST_P(StoredSchemaUpgrade, KeepsEveryRowAndEverySum) {
  const std::string before = BaseRows(*data_);
  ASSERT_NE(before.find("O3|"), std::string::npos);
  ServerProcess server(data_->url(), "2024-03-15");
  EXPECT_EQ(data_->Scalar("SELECT MAX(VERSION) FROM SCHEMA_VERSION"),
            std::to_string(server::LatestSchemaVersion()));
  EXPECT_EQ(BaseRows(*data_), before);
  RawConnection c(server.port());
  auto expect_all_match = [&](const std::string& when) {
    for (const char* team : kTeams) {
      for (const Month& month : kMonths) {
        SCOPED_TRACE(when + " " + team + " " + month.first);
        json r =
            c.Call("GetPlanEquip", json::array({team, std::string(month.first) + "T00:00:00"}));
        EXPECT_EQ(r["result"]["data"]["rows"], Reference(data_->db(), c, team, month));
      }
    }
  };
  expect_all_match("upgraded");
  data_->Exec(
      "INSERT INTO APONTAMENTO VALUES ('O3', 'P113', '2024-03-08', 1.5);"
      "UPDATE PLANOPER SET VRPERCTEMPOEST = 40 WHERE CDOPERADOR = 'O3' AND CDPROCESSO = 'P113';"
      "UPDATE OPERADOR SET CDEQUIPETRAB = 'T2' WHERE CDOPERADOR = 'O2'");
  expect_all_match("written after");
}

// A migration that fails half-way (here: a table of the new name already there, of
// another shape) stops the start and leaves the database as it was: the old version,
// no new index, table or trigger, every row.
class FailedMigration : public ::testing::TestWithParam<Backend> {};

TEST_P(FailedMigration, LeavesTheDatabaseAsItWas) {
  if (!TestDatabase::Available(GetParam())) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
  TestDatabase data(GetParam());
  LoadStoredSchema(data, 1);
  data.Exec("CREATE TABLE RESUMOEQUIPE (X INTEGER)");
  const std::string before = BaseRows(data);
  const char* objects =
      GetParam() == Backend::SQLite
          ? "SELECT COUNT(*) FROM sqlite_master WHERE type IN ('index', 'trigger', 'table')"
          : "SELECT (SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema()) + "
            "(SELECT COUNT(*) FROM pg_proc WHERE pronamespace = current_schema()::regnamespace) + "
            "(SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema())";
  const std::string count = data.Scalar(objects);
  data.Disconnect();
  try {
    ServerProcess server(data.url(), "2024-03-15");
    ADD_FAILURE() << "the server started";
  } catch (const std::runtime_error& e) {
    std::string why = e.what();
    std::transform(why.begin(), why.end(), why.begin(), ::tolower);
    EXPECT_NE(why.find("resumoequipe"), std::string::npos) << e.what();
  }
  EXPECT_EQ(data.Scalar("SELECT MAX(VERSION) FROM SCHEMA_VERSION"), "1");
  EXPECT_EQ(data.Scalar(objects), count);
  EXPECT_EQ(BaseRows(data), before);
}

PLAN_BACKENDS(FailedMigration);

std::string StoredSchemaName(const ::testing::TestParamInfo<StoredSchema>& p) {
  return BackendName(p.param.backend) + "_v" + std::to_string(p.param.version);
}

// Every schema before the newest, on both back ends.
std::vector<StoredSchema> EarlierSchemas() {
  std::vector<StoredSchema> out;
  for (Backend b : {Backend::SQLite, Backend::PostgreSQL}) {
    for (int v = 1; v < server::LatestSchemaVersion(); ++v) out.push_back({b, v});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Stored, StoredSchemaUpgrade, ::testing::ValuesIn(EarlierSchemas()),
                         StoredSchemaName);

}  // namespace
}  // namespace server_test
