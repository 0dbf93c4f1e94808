// What a session costs a call: the server's own CPU time per GetPlanOper through the
// request handler, on a database without accounts (no sign-in) and on the same data with
// accounts (a Bearer token checked on every call), on SQLite and, with
// PLANNER_TEST_PG_URL, PostgreSQL. In process, so the time is the service's alone: no
// client, no network. Rounds taken in turn; the median of each is printed.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "server/accounts.h"
#include "server/database_pool.h"
#include "server/password_hash.h"
#include "server/planning_service.h"
#include "server/rpc_handler.h"
#include "server/schema.h"
#include "tests/support/scratch_database.h"

namespace {

using nlohmann::json;

constexpr int kCalls = 20'000;
constexpr int kRounds = 7;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Setup {
  testsupport::ScratchDatabase scratch;
  std::unique_ptr<server::DatabasePool> pool;
  std::unique_ptr<server::PlanningService> service;
  std::unique_ptr<server::RpcHandler> handler;
  std::string authorization;

  Setup(platform::SqlDialect d, bool accounts) : scratch(d, "session_bench") {
    {
      auto db = scratch.Connect();
      server::MigrateSchema(*db);
      db->Execute("INSERT INTO EQUIPETRAB VALUES ('T1', 'Um')");
      db->Execute("INSERT INTO PROCESSO VALUES ('P1', '01', 'Raiz', 1)");
      db->Execute("INSERT INTO PROCESSO VALUES ('P11', '0101', 'Folha', 2)");
      db->Execute("INSERT INTO OPERADOR VALUES ('O1', 'Ana', 'T1', 8)");
      db->Execute("INSERT INTO PLANOPER VALUES ('O1', '2024-03-01', 'P11', 'T1', 40)");
      if (accounts) {
        server::AccountStore(*db).Add({"ana", "Ana", server::Role::kPlanner, true, {"T1"}},
                                      server::HashPassword("senha-de-bench"));
      }
    }
    pool = std::make_unique<server::DatabasePool>(scratch.Url(), 1);
    service = std::make_unique<server::PlanningService>(
        *pool, [] { return platform::EncodeDate(2024, 3, 15); });
    handler = std::make_unique<server::RpcHandler>(*service);
    if (accounts) {
      const json r = json::parse(Call(json{
          {"jsonrpc", "2.0"},
          {"id", 1},
          {"method", "session.signIn"},
          {"params",
           {"ana", "senha-de-bench"}}}.dump()));
      authorization = "Bearer " + r["result"]["data"]["token"].get<std::string>();
    }
  }
  std::string Call(const std::string& body) {
    return handler
        ->Handle({"POST", "/rpc/KDM05800.rdmPlanejEquip", body, authorization, "127.0.0.1"})
        .body;
  }
  // CPU microseconds per call of one round.
  double Round() {
    const std::string body =
        R"({"jsonrpc":"2.0","id":1,"method":"GetPlanOper","params":["O1","2024-03-01T00:00:00"]})";
    const double start = CpuSeconds();
    for (int i = 0; i < kCalls; ++i) {
      if (Call(body).find("\"ok\"") == std::string::npos) std::abort();
    }
    return (CpuSeconds() - start) * 1e6 / kCalls;
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Measure(platform::SqlDialect d, const char* name) {
  Setup open(d, false), signed_in(d, true);
  open.Round();
  signed_in.Round();  // warm both
  std::vector<double> a, b;
  for (int r = 0; r < kRounds; ++r) {
    a.push_back(open.Round());
    b.push_back(signed_in.Round());
  }
  std::printf(
      "%s GetPlanOper: %.2f us CPU a call without accounts, %.2f us with a session: +%.2f us\n",
      name, Median(a), Median(b), Median(b) - Median(a));
}

}  // namespace

int main() {
  Measure(platform::SqlDialect::SQLite, "SQLite");
  if (testsupport::ScratchDatabase::Available(platform::SqlDialect::PostgreSQL)) {
    Measure(platform::SqlDialect::PostgreSQL, "PostgreSQL");
  } else {
    std::printf("PostgreSQL: skipped (PLANNER_TEST_PG_URL not set)\n");
  }
}
