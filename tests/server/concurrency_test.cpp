// 32 clients change rows of one operator-month at once: the 100 limit holds, every
// acknowledged change is stored and every refused one is absent.
#include <cmath>
#include <map>
#include <optional>
#include <thread>

#include "plan_fixture.h"

namespace server_test {
namespace {

class RacingWriters : public PlanServerTest {
 protected:
  std::vector<std::string> ServerArgs() const override { return {"--threads", "8"}; }
};

constexpr int kClients = 32;
constexpr int kStepsPerClient = 10;
const char* kMonth = "2024-03-01";
const char* kOverHundred = "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem";

std::string Process(int i) { return "R" + std::to_string(100 + i); }
std::string Tree(int i) { return "0102" + std::to_string(100 + i).substr(1); }

TEST_P(RacingWriters, BudgetHoldsAndAcknowledgedChangesAreStored) {
  std::string sql = "INSERT INTO PROCESSO VALUES ('P12', '0102', 'Soldagem', 2)";
  for (int i = 0; i < 2 * kClients; ++i) {
    sql += ";INSERT INTO PROCESSO VALUES ('" + Process(i) + "', '" + Tree(i) + "', 'Corrida " +
           std::to_string(i) + "', 3)";
  }
  data_->Exec(sql);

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
        RawConnection c(server_->port());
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

PLAN_BACKENDS(RacingWriters);

}  // namespace
}  // namespace server_test
