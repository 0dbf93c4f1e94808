// 32 clients change rows of one operator-month at once, through one server or spread
// over two servers of one database: the 100 limit holds, every acknowledged change is
// stored and every refused one is absent. Writers of distinct operators, spread the
// same way, all succeed.
#include <chrono>
#include <cmath>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "plan_fixture.h"

namespace server_test {
namespace {

class RacingWriters : public PlanServerTest {
 protected:
  std::vector<std::string> ServerArgs() const override { return {"--threads", "8"}; }

  // A second server over the same database: the serialisation of one operator's
  // writers must live in the database, not in one process.
  void StartSecondServer() {
    second_ = std::make_unique<ServerProcess>(data_->url(), Today(), ServerArgs());
  }
  // The port client `t` talks to: the servers take turns.
  uint16_t PortOf(int t) const { return second_ && t % 2 == 1 ? second_->port() : server_->port(); }
  void InsertRaceProcesses();
  void RaceOnOneOperator();

  std::unique_ptr<ServerProcess> second_;
};

constexpr int kClients = 32;
constexpr int kStepsPerClient = 10;
const char* kMonth = "2024-03-01";
const char* kOverHundred = "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem";

std::string Process(int i) { return "R" + std::to_string(100 + i); }
std::string Tree(int i) { return "0102" + std::to_string(100 + i).substr(1); }

void RacingWriters::InsertRaceProcesses() {
  std::string sql = "INSERT INTO PROCESSO VALUES ('P12', '0102', 'Soldagem', 2)";
  for (int i = 0; i < 2 * kClients; ++i) {
    sql += ";INSERT INTO PROCESSO VALUES ('" + Process(i) + "', '" + Tree(i) + "', 'Corrida " +
           std::to_string(i) + "', 3)";
  }
  data_->Exec(sql);
}

void RacingWriters::RaceOnOneOperator() {
  InsertRaceProcesses();
  struct Outcome {
    std::map<std::string, std::optional<double>> state;  // last acknowledged value per process
    int acknowledged = 0, refused = 0;
    std::vector<std::string> failures;
  };
  std::vector<Outcome> outcomes(kClients);
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t) {
    threads.emplace_back([this, t, &outcomes] {
      Outcome& out = outcomes[static_cast<size_t>(t)];
      try {
        RawConnection c(PortOf(t));
        uint32_t seed = static_cast<uint32_t>(t) * 7919u + 17u;
        auto next = [&seed](int lo, int hi) {
          seed = seed * 1103515245u + 12345u;
          return lo + static_cast<int>((seed >> 16) % static_cast<uint32_t>(hi - lo + 1));
        };
        for (int step = 0; step < kStepsPerClient; ++step) {
          const int i = 2 * t + next(0, 1);
          const std::string p = Process(i), tree = Tree(i);
          const std::optional<double> have = out.state[p];
          const double value = next(10, 90) / 4.0;  // 2.5 .. 22.5, halves included
          json change;
          std::optional<double> after;
          if (!have) {
            change = {{"op", "insert"}, {"row", PlanRow(tree, "O3", p, value, "T2", kMonth)}};
            after = value;
          } else if (next(0, 2) == 0) {
            change = {{"op", "delete"}, {"old", PlanRow(tree, "O3", p, *have, "T2", kMonth)}};
          } else {
            change = {{"op", "update"},
                      {"old", PlanRow(tree, "O3", p, *have, "T2", kMonth)},
                      {"row", PlanRow(tree, "O3", p, value, "T2", kMonth)}};
            after = value;
          }
          json r = SetPlan(c, json::array({change}));
          if (r["status"] == "ok") {
            out.state[p] = after;
            ++out.acknowledged;
          } else if (r["message"] == kOverHundred) {
            ++out.refused;
          } else {
            out.failures.push_back(r.dump());
          }
        }
      } catch (const std::exception& e) {
        out.failures.push_back(e.what());
      }
    });
  }
  for (std::thread& t : threads) t.join();

  int acknowledged = 0, refused = 0;
  std::map<std::string, std::optional<double>> expected;
  for (const Outcome& o : outcomes) {
    for (const std::string& f : o.failures) ADD_FAILURE() << f;
    acknowledged += o.acknowledged;
    refused += o.refused;
    for (const auto& [p, v] : o.state) expected[p] = v;
  }
  // The demand is far above 100: both outcomes must have happened.
  EXPECT_GT(acknowledged, 10);
  EXPECT_GT(refused, 0);

  std::map<std::string, double> stored;
  double rounded = 0;
  data_->db().Query(
      "SELECT CDPROCESSO, VRPERCTEMPOEST FROM PLANOPER WHERE CDOPERADOR = 'O3' AND "
      "DTPLAMESEQUIPE = :M",
      {{"M", platform::FromIsoText(kMonth)}}, [&](const platform::SqlRow& r) {
        stored[r.Text(0)] = r.Float(1);
        const double v = r.Float(1), f = std::floor(v);
        rounded += v - f == 0.5 ? (std::fmod(f, 2) == 0 ? f : f + 1) : std::round(v);
      });
  EXPECT_LE(rounded, 100);
  for (const auto& [p, v] : expected) {
    SCOPED_TRACE(p);
    if (v) {
      ASSERT_TRUE(stored.contains(p));
      EXPECT_EQ(stored[p], *v);
    } else {
      EXPECT_FALSE(stored.contains(p));
    }
  }
  for (const auto& [p, v] : stored) EXPECT_TRUE(expected.contains(p) && expected[p]) << p;
}

TEST_P(RacingWriters, BudgetHoldsAndAcknowledgedChangesAreStored) { RaceOnOneOperator(); }

TEST_P(RacingWriters, BudgetHoldsAcrossTwoServers) {
  StartSecondServer();
  RaceOnOneOperator();
}

// All clients at once, half through each server, each adding 2 % to a month planned to
// 90 %: exactly five fit. Writers that checked the sum side by side would let more in.
TEST_P(RacingWriters, SimultaneousWritersAcrossTwoServersFillTheMonthExactly) {
  StartSecondServer();
  InsertRaceProcesses();
  data_->Exec("INSERT INTO PLANOPER VALUES ('O3', '2024-03-01', 'R100', 'T2', 90)");
  std::vector<std::unique_ptr<RawConnection>> connections;
  for (int t = 0; t < kClients; ++t)
    connections.push_back(std::make_unique<RawConnection>(PortOf(t)));
  std::vector<std::string> answers(kClients);
  std::latch start(kClients);
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t) {
    threads.emplace_back([&, t] {
      const int i = 1 + t;
      const json change = {{"op", "insert"},
                           {"row", PlanRow(Tree(i), "O3", Process(i), 2, "T2", kMonth)}};
      start.arrive_and_wait();
      try {
        json r = SetPlan(*connections[static_cast<size_t>(t)], json::array({change}));
        answers[static_cast<size_t>(t)] = r["status"] == "ok" ? "ok" : r.value("message", r.dump());
      } catch (const std::exception& e) {
        answers[static_cast<size_t>(t)] = e.what();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  int acknowledged = 0;
  for (const std::string& a : answers) {
    if (a == "ok") {
      ++acknowledged;
    } else {
      EXPECT_EQ(a, kOverHundred);
    }
  }
  EXPECT_EQ(acknowledged, 5);
  EXPECT_EQ(std::stod(data_->Scalar("SELECT SUM(VRPERCTEMPOEST) FROM PLANOPER WHERE "
                                    "CDOPERADOR = 'O3' AND DTPLAMESEQUIPE = '2024-03-01'")),
            100.0);
}

// Each client plans an operator of its own, half of them through the other server:
// nothing is refused, nothing is lost, and each month adds up to what its client sent.
TEST_P(RacingWriters, DistinctOperatorsAcrossTwoServersAllSucceed) {
  StartSecondServer();
  InsertRaceProcesses();
  std::string sql = "INSERT INTO OPERADOR VALUES ('W0', 'W', 'T2', 8)";
  for (int t = 1; t < kClients; ++t) {
    sql += ";INSERT INTO OPERADOR VALUES ('W" + std::to_string(t) + "', 'W', 'T2', 8)";
  }
  data_->Exec(sql);
  std::vector<std::vector<std::string>> failures(kClients);
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t) {
    threads.emplace_back([this, t, &failures] {
      try {
        RawConnection c(PortOf(t));
        const std::string op = "W" + std::to_string(t);
        // Two processes of 40 %, then one raised to 60 %: 100 in all, always allowed.
        for (int i : {2 * t, 2 * t + 1}) {
          json r = SetPlan(
              c, json::array({{{"op", "insert"},
                               {"row", PlanRow(Tree(i), op, Process(i), 40, "T2", kMonth)}}}));
          if (r["status"] != "ok") failures[static_cast<size_t>(t)].push_back(r.dump());
        }
        json r = SetPlan(
            c,
            json::array({{{"op", "update"},
                          {"old", PlanRow(Tree(2 * t), op, Process(2 * t), 40, "T2", kMonth)},
                          {"row", PlanRow(Tree(2 * t), op, Process(2 * t), 60, "T2", kMonth)}}}));
        if (r["status"] != "ok") failures[static_cast<size_t>(t)].push_back(r.dump());
      } catch (const std::exception& e) {
        failures[static_cast<size_t>(t)].push_back(e.what());
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& f : failures) {
    for (const std::string& m : f) ADD_FAILURE() << m;
  }
  std::map<std::string, std::pair<int, double>> months;  // operator: rows, sum
  data_->db().Query(
      "SELECT CDOPERADOR, VRPERCTEMPOEST FROM PLANOPER WHERE CDOPERADOR LIKE 'W%' AND "
      "DTPLAMESEQUIPE = :M",
      {{"M", platform::FromIsoText(kMonth)}}, [&](const platform::SqlRow& r) {
        auto& m = months[r.Text(0)];
        ++m.first;
        m.second += r.Float(1);
      });
  EXPECT_EQ(months.size(), static_cast<size_t>(kClients));
  for (const auto& [op, m] : months) {
    EXPECT_EQ(m, std::make_pair(2, 100.0)) << op;
  }
}

PLAN_BACKENDS(RacingWriters);

// Two writers of one operator on PostgreSQL, each through its own server, in a fixed
// order: the first is held at its commit, its checks done, until the second is known to
// wait; only then may the first commit. A second writer that does not wait for the
// first's lock on the operator checks its sum without the first's row, and both commit.
// The hold is this test's own: a deferred constraint trigger on PLANOPER that, at each
// commit, waits on an advisory lock the test holds.
class HeldWriter : public RacingWriters {
 protected:
  void SetUp() override {
    RacingWriters::SetUp();
    if (IsSkipped()) return;
    StartSecondServer();
    InsertRaceProcesses();
  }
  // Server waits for locks longer than any hold here can take, even on a loaded machine.
  std::vector<std::string> ServerArgs() const override {
    return {"--threads", "8", "--busy-timeout-ms", "120000"};
  }

  // Installs the gate and closes it; rows written before this pass freely.
  void CloseGate() {
    key_ = data_->Scalar("SELECT CAST(hashtext(current_schema()) AS TEXT)");
    platform::Database& db = data_->db();
    db.Execute(
        "CREATE FUNCTION COMMIT_GATE() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM pg_advisory_xact_lock_shared(" +
        key_ + "); RETURN NULL; END $$");
    db.Execute(
        "CREATE CONSTRAINT TRIGGER TG_COMMIT_GATE AFTER INSERT OR UPDATE OR DELETE ON PLANOPER "
        "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION COMMIT_GATE()");
    self_ = BackendPid(data_->db());
    ASSERT_EQ(data_->Scalar("SELECT CASE WHEN pg_try_advisory_lock(" + key_ +
                            ") THEN 'held' ELSE 'taken' END"),
              "held");
  }
  void OpenGate() { data_->Scalar("SELECT CAST(pg_advisory_unlock(" + key_ + ") AS TEXT)"); }

  // Polls until `n` backends wait or `answered` is ready; false after a minute.
  bool AwaitWaiting(int n, const std::future<std::string>* answered = nullptr) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
      if (data_->WaitingBehind(self_) >= n) return true;
      if (answered &&
          answered->wait_for(std::chrono::milliseconds(2)) == std::future_status::ready) {
        return true;
      }
    }
    return false;
  }

  // `first` through one server, held at its commit; `second` through the other once the
  // first waits; the gate opened when the second waits too. Their answers, "ok" or the
  // message.
  std::pair<std::string, std::string> Held(const json& first, const json& second) {
    CloseGate();
    auto send = [this](uint16_t port, json changes) {
      return std::async(std::launch::async, [this, port, changes] {
        try {
          RawConnection c(port, std::chrono::minutes(2));
          json r = SetPlan(c, changes);
          return r["status"] == "ok" ? std::string("ok") : r.value("message", r.dump());
        } catch (const std::exception& e) {
          return std::string(e.what());
        }
      });
    };
    std::future<std::string> a = send(server_->port(), json::array({first}));
    EXPECT_TRUE(AwaitWaiting(1)) << "the first writer never reached its commit";
    std::future<std::string> b = send(second_->port(), json::array({second}));
    EXPECT_TRUE(AwaitWaiting(2, &b)) << "the second writer neither waited nor answered";
    OpenGate();
    return {a.get(), b.get()};
  }

  std::string key_;
  int64_t self_ = 0;  // the backend holding the gate
};

// O3 has 90: the first writer's 6 fits, the second's 6 would make 102.
TEST_P(HeldWriter, SecondWriterOfAnOperatorSeesTheFirstsRow) {
  data_->Exec("INSERT INTO PLANOPER VALUES ('O3', '2024-03-01', 'R100', 'T2', 90)");
  auto [first, second] =
      Held({{"op", "insert"}, {"row", PlanRow(Tree(1), "O3", Process(1), 6, "T2", kMonth)}},
           {{"op", "insert"}, {"row", PlanRow(Tree(2), "O3", Process(2), 6, "T2", kMonth)}});
  EXPECT_EQ(first, "ok");
  EXPECT_EQ(second, kOverHundred);
  EXPECT_EQ(std::stod(data_->Scalar("SELECT SUM(VRPERCTEMPOEST) FROM PLANOPER WHERE "
                                    "CDOPERADOR = 'O3' AND DTPLAMESEQUIPE = '2024-03-01'")),
            96.0);
}

// O3 has 70 and the first writer adds 15; the second moves O1's 20.4 onto O3, which
// would make 105: the operator a row is moved to is locked and summed as well.
TEST_P(HeldWriter, RowMovedOntoAnOperatorCountsAgainstItsNewMonth) {
  data_->Exec("INSERT INTO PLANOPER VALUES ('O3', '2024-03-01', 'R100', 'T2', 70)");
  auto [first, second] =
      Held({{"op", "insert"}, {"row", PlanRow(Tree(1), "O3", Process(1), 15, "T2", kMonth)}},
           {{"op", "update"},
            {"old", PlanRow("010101", "O1", "P111", 20.4, "T1", kMonth)},
            {"row", PlanRow("010101", "O3", "P111", 20.4, "T2", kMonth)}});
  EXPECT_EQ(first, "ok");
  EXPECT_EQ(second, kOverHundred);
  EXPECT_EQ(data_->Scalar("SELECT COUNT(*) FROM PLANOPER WHERE CDOPERADOR = 'O1' AND "
                          "CDPROCESSO = 'P111' AND DTPLAMESEQUIPE = '2024-03-01'"),
            "1");
  EXPECT_EQ(std::stod(data_->Scalar("SELECT SUM(VRPERCTEMPOEST) FROM PLANOPER WHERE "
                                    "CDOPERADOR = 'O3' AND DTPLAMESEQUIPE = '2024-03-01'")),
            85.0);
}

// SQLite's writer holds the whole file: there is no second writer to hold.
INSTANTIATE_TEST_SUITE_P(PostgreSQL, HeldWriter, ::testing::Values(Backend::PostgreSQL),
                         ::server_test::ParamName);

}  // namespace
}  // namespace server_test
