// planner-server --backup while planners save, and --restore with the service stopped;
// pg_dump and pg_restore of a PostgreSQL schema, as docs/server.md gives them.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <set>
#include <thread>

#include "plan_fixture.h"
#include "server/schema.h"

namespace server_test {
namespace {

namespace fs = std::filesystem;

constexpr int kWriters = 4;
constexpr int kOperatorsPerWriter = 5;
constexpr int kRowsPerOperator = 90;  // 1 % each: a month never passes 100
constexpr int kMaxSaves = kOperatorsPerWriter * kRowsPerOperator;
const char* kMonth = "2024-03-01";

std::string Operator(int writer, int save) {
  return "W" + std::to_string(writer) + "_" + std::to_string(save / kRowsPerOperator);
}
std::string Process(int save) { return "B" + std::to_string(100 + save % kRowsPerOperator); }
std::string Tree(int save) {
  return "0102" + std::to_string(100 + save % kRowsPerOperator).substr(1);
}

std::string FileOf(const std::string& url) { return url.substr(std::string("sqlite:").size()); }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The saves of writer `w` that `db` holds, as save numbers.
std::set<int> SavesHeld(platform::Database& db, int w) {
  std::set<int> held;
  for (int s = 0; s < kMaxSaves; s += kRowsPerOperator) {
    db.Query(
        "SELECT CDPROCESSO FROM PLANOPER WHERE CDOPERADOR = :O", {{"O", Operator(w, s)}},
        [&](const platform::SqlRow& r) { held.insert(s + std::stoi(r.Text(0).substr(1)) - 100); });
  }
  return held;
}

class Backup : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = std::make_unique<TestDatabase>(Backend::SQLite);
    server_ = std::make_unique<ServerProcess>(data_->url(), "2024-03-15");
    data_->Exec(kFixtureSql);
    std::string sql = "INSERT INTO PROCESSO VALUES ('P12', '0102', 'Soldagem', 2)";
    for (int i = 0; i < kRowsPerOperator; ++i) {
      sql += ";INSERT INTO PROCESSO VALUES ('" + Process(i) + "', '" + Tree(i) + "', 'B', 3)";
    }
    for (int w = 0; w < kWriters; ++w) {
      for (int s = 0; s < kMaxSaves; s += kRowsPerOperator) {
        sql += ";INSERT INTO OPERADOR VALUES ('" + Operator(w, s) + "', 'W', 'T2', 8)";
      }
    }
    data_->Exec(sql);
    dir_ = fs::path(FileOf(data_->url())).parent_path();
  }

  std::string Run(const std::vector<std::string>& args, int want_status) {
    std::string out;
    EXPECT_EQ(RunServerCommand(args, &out), want_status) << out;
    return out;
  }

  std::unique_ptr<TestDatabase> data_;
  std::unique_ptr<ServerProcess> server_;
  fs::path dir_;
};

// Writers save without pause before, during and after the backup; the copy must hold
// every save acknowledged before the backup began, and be one moment of the database:
// each writer's saves in it are its first N, with no gap.
TEST_F(Backup, UnderLoadHoldsEveryAcknowledgedSave) {
  std::atomic<int> acknowledged[kWriters] = {};
  std::atomic<bool> backup_done{false};
  std::latch warmed_up(kWriters);
  std::vector<std::string> failures[kWriters];
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      bool counted = false;
      int after_backup = 0;
      try {
        RawConnection c(server_->port());
        for (int s = 0; s < kMaxSaves && after_backup < 20; ++s) {
          const json change = {
              {"op", "insert"},
              {"row", PlanRow(Tree(s), Operator(w, s), Process(s), 1, "T2", kMonth)}};
          json r =
              c.Call("SetPlanOper",
                     json::array({{{"fields", PlanFields()}, {"changes", json::array({change})}}}));
          if (!r.contains("result") || r["result"]["status"] != "ok") {
            failures[w].push_back(r.dump());
            break;
          }
          acknowledged[w] = s + 1;
          if (!counted && s >= 10) {
            counted = true;
            warmed_up.count_down();
          }
          if (backup_done) ++after_backup;
        }
      } catch (const std::exception& e) {
        failures[w].push_back(e.what());
      }
      if (!counted) warmed_up.count_down();
    });
  }
  warmed_up.wait();
  int before[kWriters];
  for (int w = 0; w < kWriters; ++w) before[w] = acknowledged[w];
  const fs::path copy = dir_ / "copy.db";
  const std::string out = Run({"--db", data_->url(), "--backup", copy.string()}, 0);
  backup_done = true;
  for (std::thread& t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) {
    for (const std::string& f : failures[w]) ADD_FAILURE() << "writer " << w << ": " << f;
  }
  EXPECT_NE(out.find("written to " + copy.string()), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(copy.string() + ".tmp"));
  EXPECT_FALSE(fs::exists(copy.string() + "-wal"));

  auto db = platform::Database::Open("sqlite:" + copy.string());
  int held_total = 0, acknowledged_total = 0;
  for (int w = 0; w < kWriters; ++w) {
    SCOPED_TRACE("writer " + std::to_string(w));
    const std::set<int> held = SavesHeld(*db, w);
    ASSERT_GE(static_cast<int>(held.size()), before[w]);
    EXPECT_LE(static_cast<int>(held.size()), acknowledged[w].load());
    EXPECT_EQ(held.empty() ? -1 : *held.rbegin(), static_cast<int>(held.size()) - 1);  // no gap
    held_total += static_cast<int>(held.size());
    acknowledged_total += acknowledged[w];
  }
  // The writers went on after the copy's moment: the copy is of a database in use.
  EXPECT_LT(held_total, acknowledged_total);
  // The copy's kept sums agree with its rows.
  std::string kept, summed;
  db->Query("SELECT SUM(VRPLANEJADO) FROM RESUMOPLANO WHERE CDEQUIPETRAB = 'T2'", {},
            [&](const platform::SqlRow& r) { kept = r[0].DebugText(); });
  db->Query(
      "SELECT SUM(PO.VRPERCTEMPOEST * O.VRHORASDIA) FROM PLANOPER PO JOIN OPERADOR O ON "
      "O.CDOPERADOR = PO.CDOPERADOR WHERE O.CDEQUIPETRAB = 'T2'",
      {}, [&](const platform::SqlRow& r) { summed = r[0].DebugText(); });
  EXPECT_EQ(kept, summed);
}

// The copy goes back in place of the database with the service stopped, and the
// service serves it; a running service's database, a file that is no planner database
// and a newer schema are refused, the database left as it was.
TEST_F(Backup, RestoreRefusesWhatItMustAndPutsTheCopyBack) {
  const std::string db = FileOf(data_->url());
  const fs::path copy = dir_ / "copy.db";
  Run({"--db", data_->url(), "--backup", copy.string()}, 0);
  // A second backup never overwrites the first.
  EXPECT_NE(Run({"--db", data_->url(), "--backup", copy.string()}, 1).find("exists"),
            std::string::npos);
  data_->Exec("DELETE FROM PLANOPER WHERE CDOPERADOR = 'O1'");

  // While the service runs.
  EXPECT_NE(Run({"--db", data_->url(), "--restore", copy.string()}, 1)
                .find("open in another process (a running planner-server?): stop the service"),
            std::string::npos);
  EXPECT_EQ(data_->Scalar("SELECT COUNT(*) FROM PLANOPER WHERE CDOPERADOR = 'O1'"), "0");

  const fs::path junk = dir_ / "junk.db", other = dir_ / "other.db", newer = dir_ / "newer.db";
  std::ofstream(junk) << "not a database at all, but long enough to look like a header....";
  {
    auto o = platform::Database::Open("sqlite:" + other.string());
    o->Execute("CREATE TABLE T (X INTEGER)");
  }
  fs::copy_file(copy, newer);
  {
    auto n = platform::Database::Open("sqlite:" + newer.string());
    n->Execute("UPDATE SCHEMA_VERSION SET VERSION = " +
               std::to_string(server::LatestSchemaVersion() + 1));
  }
  server_->Stop();
  data_->Disconnect();  // the test's own connection closes too
  const std::string before = ReadAll(db);
  struct Case {
    fs::path file;
    std::string message;
  };
  const Case refused[] = {
      {junk, "is not a planner database"},
      {other, "is not a planner database (it lacks the planner's tables)"},
      {newer, "has schema version " + std::to_string(server::LatestSchemaVersion() + 1) +
                  ", newer than this server knows"},
      {dir_ / "missing.db", "is no file"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.file.string());
    EXPECT_NE(Run({"--db", "sqlite:" + db, "--restore", c.file.string()}, 1).find(c.message),
              std::string::npos);
    EXPECT_EQ(ReadAll(db), before);
  }

  EXPECT_NE(Run({"--db", "sqlite:" + db, "--restore", copy.string()}, 0).find("restored into"),
            std::string::npos);
  ServerProcess restored("sqlite:" + db, "2024-03-15");
  RawConnection c(restored.port());
  const json r = c.Call("GetPlanOper", json::array({"O1", Iso(kMonth)}));
  ASSERT_EQ(r["result"]["status"], "ok") << r.dump();
  // O1's two plan rows of March again, and the placeholder of its free time.
  EXPECT_EQ(r["result"]["data"]["rows"].size(), 3u) << r.dump();
}

// pg_dump of the service's schema, the schema dropped, pg_restore: the rows and the
// kept sums come back and the service serves them.
TEST(PostgresDump, DumpAndRestoreRoundTrip) {
  if (!TestDatabase::Available(Backend::PostgreSQL)) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
  if (std::system("command -v pg_dump >/dev/null && command -v pg_restore >/dev/null") != 0) {
    GTEST_SKIP() << "pg_dump and pg_restore are not installed";
  }
  auto data = std::make_unique<TestDatabase>(Backend::PostgreSQL);
  const std::string url = data->url();
  {
    ServerProcess server(url, "2024-03-15");
    data->Exec(kFixtureSql);
  }
  const std::string schema = data->Scalar("SELECT current_schema()");
  const std::string worked = data->Scalar("SELECT SUM(VRREALIZADO) FROM RESUMOEQUIPE");
  const std::string plans = data->Scalar("SELECT COUNT(*) FROM PLANOPER");
  const std::string admin = std::getenv("PLANNER_TEST_PG_URL");
  const fs::path dump = fs::temp_directory_path() / ("planner-dump-" + schema + ".pgdump");
  // The commands of docs/server.md, limited to the test's schema.
  const std::string dump_cmd = "pg_dump --format=custom --no-owner --schema=" + schema +
                               " --file=" + dump.string() + " '" + admin + "'";
  ASSERT_EQ(std::system(dump_cmd.c_str()), 0) << dump_cmd;
  data->Exec("SET client_min_messages = warning;DROP SCHEMA " + schema + " CASCADE");
  const std::string restore_cmd =
      "pg_restore --no-owner --exit-on-error --dbname='" + admin + "' " + dump.string();
  ASSERT_EQ(std::system(restore_cmd.c_str()), 0) << restore_cmd;
  fs::remove(dump);
  auto db = platform::Database::Open(url);
  std::string got_plans, got_worked;
  db->Query("SELECT COUNT(*) FROM PLANOPER", {},
            [&](const platform::SqlRow& r) { got_plans = r[0].DebugText(); });
  db->Query("SELECT SUM(VRREALIZADO) FROM RESUMOEQUIPE", {},
            [&](const platform::SqlRow& r) { got_worked = r[0].DebugText(); });
  EXPECT_EQ(got_plans, plans);
  EXPECT_EQ(got_worked, worked);
  // The triggers came back too: a new worked-hours row is summed.
  db->Execute("INSERT INTO APONTAMENTO VALUES ('O3', 'P111', '2024-03-05', 2)");
  std::string team2;
  db->Query("SELECT VRREALIZADO FROM RESUMOEQUIPE WHERE CDEQUIPETRAB = 'T2'", {},
            [&](const platform::SqlRow& r) { team2 = r[0].DebugText(); });
  EXPECT_EQ(std::stod(team2), 10.0);
  ServerProcess server(url, "2024-03-15");
  RawConnection c(server.port());
  EXPECT_EQ(c.Call("GetPlanOper", json::array({"O1", Iso(kMonth)}))["result"]["status"], "ok");
}

}  // namespace
}  // namespace server_test
