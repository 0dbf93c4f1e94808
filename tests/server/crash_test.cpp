// The server killed with SIGKILL in the middle of a write load, several times: the
// database stays intact, every acknowledged delta is there and no delta is half there.
#include <signal.h>

#include <atomic>
#include <random>
#include <thread>

#include "plan_fixture.h"

namespace server_test {
namespace {

using CrashRestart = PlanServerTest;

constexpr int kRounds = 4;
constexpr int kWriters = 4;
constexpr int kDeltasPerWriter = 30;  // two rows of 1% each: 60% of one operator

std::string Operator(int round, int writer) {
  return "C" + std::to_string(round) + std::to_string(writer);
}
std::string Process(int i) { return "K" + std::to_string(100 + i); }
std::string Tree(int i) { return "0103" + std::to_string(100 + i).substr(1); }

TEST_P(CrashRestart, KilledDuringWritesLosesNothingAcknowledged) {
  std::string sql = "INSERT INTO PROCESSO VALUES ('P13', '0103', 'Pintura', 2)";
  for (int i = 0; i < 2 * kDeltasPerWriter; ++i) {
    sql += ";INSERT INTO PROCESSO VALUES ('" + Process(i) + "', '" + Tree(i) + "', 'Carga " +
           std::to_string(i) + "', 3)";
  }
  for (int r = 0; r < kRounds; ++r) {
    for (int w = 0; w < kWriters; ++w) {
      sql += ";INSERT INTO OPERADOR VALUES ('" + Operator(r, w) + "', 'Carga', 'T1', 8)";
    }
  }
  data_->Exec(sql);

  // acked[r][w][k]: delta k of writer w in round r was answered "ok".
  std::vector<std::vector<std::vector<bool>>> acked(
      kRounds, std::vector<std::vector<bool>>(kWriters, std::vector<bool>(kDeltasPerWriter)));
  std::mt19937 random(20240315);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round > 0) server_ = std::make_unique<ServerProcess>(data_->url(), Today());
    std::atomic<int> answers{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        try {
          RawConnection c(server_->port(), std::chrono::seconds(10));
          for (int k = 0; k < kDeltasPerWriter; ++k) {
            json changes = json::array();
            for (int i : {2 * k, 2 * k + 1}) {
              changes.push_back({{"op", "insert"},
                                 {"row", PlanRow(Tree(i), Operator(round, w), Process(i), 1, "T1",
                                                 "2024-03-01")}});
            }
            json r = SetPlan(c, changes);
            if (r["status"] != "ok") break;
            acked[static_cast<size_t>(round)][static_cast<size_t>(w)][static_cast<size_t>(k)] =
                true;
            ++answers;
          }
        } catch (const std::exception&) {
          // The server went away mid-call: this delta's fate is unknown.
        }
      });
    }
    // Kill only once writes are under way, at a random moment.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answers < 8 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 30)(random)));
    kill(server_->pid(), SIGKILL);
    for (std::thread& t : writers) t.join();
    server_->Kill();  // reap
    EXPECT_GE(answers.load(), 8);

    TestDatabase& d = *data_;
    auto check = platform::Database::Open(d.url());
    if (GetParam() == Backend::SQLite) {
      std::string integrity;
      check->Query("PRAGMA integrity_check", {},
                   [&](const platform::SqlRow& r) { integrity += r.Text(0); });
      EXPECT_EQ(integrity, "ok");
    }
    for (int r = 0; r <= round; ++r) {
      for (int w = 0; w < kWriters; ++w) {
        for (int k = 0; k < kDeltasPerWriter; ++k) {
          int present = 0;
          for (int i : {2 * k, 2 * k + 1}) {
            check->Query("SELECT 1 FROM PLANOPER WHERE CDOPERADOR = :O AND CDPROCESSO = :P",
                         {{"O", Operator(r, w)}, {"P", Process(i)}},
                         [&](const platform::SqlRow&) { ++present; });
          }
          SCOPED_TRACE(Operator(r, w) + " delta " + std::to_string(k));
          EXPECT_TRUE(present == 0 || present == 2) << present;
          if (acked[static_cast<size_t>(r)][static_cast<size_t>(w)][static_cast<size_t>(k)]) {
            EXPECT_EQ(present, 2);
          }
        }
      }
    }
  }
  // After the last crash the server starts again and serves.
  server_ = std::make_unique<ServerProcess>(data_->url(), Today());
  RawConnection c = Connect();
  EXPECT_EQ(c.Call("GetPlanOper", json::array({"O1", "2024-03-01T00:00:00"}))["result"]["status"],
            "ok");
}

PLAN_BACKENDS(CrashRestart);

}  // namespace
}  // namespace server_test
