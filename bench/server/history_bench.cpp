// Whether a call's cost follows its month and team or the history around them: the
// methods of the service timed on databases holding 1, 12 and 60 months of plans and
// worked hours for 1,000 operators, on SQLite and (when PLANNER_TEST_PG_URL names a
// server, as under scripts/with-postgres) PostgreSQL. Prints one table per back end:
// the median of each method's round trip on one keep-alive loopback connection, and
// the ratio of 60 months to 1.
//
// Each database is filled once per run; every load is a fixed number of calls.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/server/history_data.h"
#include "platform/sql/sql_text.h"
#include "server/schema.h"
#include "server/statements.h"
#include "tests/support/raw_http.h"
#include "tests/support/scratch_database.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* kToday = "2024-03-15";
constexpr const char* kMonth = "2024-03-01T00:00:00";
constexpr int kCalls = 100;
constexpr int kWarmUp = 10;
const int kMonths[] = {1, 12, 60};

class Server {
 public:
  Server(const std::string& url, const fs::path& dir) {
    const fs::path port_file = dir / "port";
    fs::remove(port_file);
    pid_ = fork();
    if (pid_ == 0) {
      const std::string log = (dir / "server.log").string();
      if (!freopen(log.c_str(), "w", stderr)) _exit(127);
      execl(PLANNER_SERVER_PATH, PLANNER_SERVER_PATH, "--db", url.c_str(), "--today", kToday,
            "--listen", "127.0.0.1:0", "--port-file", port_file.c_str(), "--threads", "4",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 3000 && !fs::exists(port_file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream(port_file) >> port_;
    if (!port_) throw std::runtime_error("planner-server did not start");
  }
  ~Server() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

json PlanFields() {
  return json::array({{{"name", "CDARVPROCESS"}, {"type", "string"}, {"size", 20}},
                      {{"name", "CDOPERADOR"}, {"type", "string"}, {"size", 12}},
                      {{"name", "CDPROCESSO"}, {"type", "string"}, {"size", 10}},
                      {{"name", "NMPROCESSO"}, {"type", "string"}, {"size", 100}},
                      {{"name", "VRPERCTEMPOEST"}, {"type", "float"}},
                      {{"name", "CDEQUIPETRAB"}, {"type", "string"}, {"size", 10}},
                      {{"name", "DTPLAMESEQUIPE"}, {"type", "datetime"}}});
}

struct Method {
  const char* name;
  std::function<json(int)> params;  // the i-th call's arguments
};

// Operator 1 of team 1 and a process it plans this month (see FillHistory).
std::vector<Method> Methods() {
  const std::string op = bench::HistoryOperator(1), team = bench::HistoryTeam(1);
  return {
      {"GetDiasUteis", [](int) { return json::array({kMonth}); }},
      {"GetTempPlanOper",
       [team](int) {
         return json::array({team, kMonth});
       }},
      {"GetPlanOper",
       [op](int) {
         return json::array({op, kMonth});
       }},
      {"GetVd_PlanOper",
       [op](int) {
         return json::array({op, kMonth, bench::HistoryTree(1)});
       }},
      {"GetPlanEquip",
       [team](int) {
         return json::array({team, kMonth});
       }},
      {"GetPlanEquipOper",
       [team](int) {
         return json::array({team, kMonth});
       }},
      {"GetHistPlanEquip",
       [team](int) {
         return json::array({team, kMonth, "", "", ""});
       }},
      {"GetAusenciaOper",
       [op](int) {
         return json::array({op, kMonth});
       }},
  };
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Median round trip of `calls` calls of one method.
double Time(testsupport::RawConnection& c, const char* method, const std::function<json(int)>& p) {
  std::vector<double> us;
  for (int i = 0; i < kWarmUp + kCalls; ++i) {
    const auto t0 = Clock::now();
    json r = c.Call(method, p(i), i);
    const double took = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    if (!r.contains("result") || r["result"]["status"] != "ok") {
      throw std::runtime_error(std::string(method) + ": " + r.dump().substr(0, 300));
    }
    if (i >= kWarmUp) us.push_back(took);
  }
  return Median(us);
}

// SetPlanOper flipping one stored row of operator 2 between 20 and 21 %.
double TimeSet(testsupport::RawConnection& c, platform::Database& db) {
  const std::string op = bench::HistoryOperator(2);
  std::string process, tree, team;
  db.Query(
      "SELECT PO.CDPROCESSO, P.CDARVPROCESS, PO.CDEQUIPETRAB FROM PLANOPER PO JOIN PROCESSO P "
      "ON P.CDPROCESSO = PO.CDPROCESSO WHERE PO.CDOPERADOR = :O AND PO.DTPLAMESEQUIPE = :M AND "
      "PO.VRPERCTEMPOEST = 20",
      {{"O", op}, {"M", platform::FromIsoText(kMonth)}}, [&](const platform::SqlRow& r) {
        process = r.Text(0);
        tree = r.Text(1);
        team = r.Text(2);
      });
  double value = 20;
  auto row = [&](double v) { return json::array({tree, op, process, "", v, team, kMonth}); };
  return Time(c, "SetPlanOper", [&](int) {
    const double next = value == 20 ? 21 : 20;
    json changes = json::array({{{"op", "update"}, {"old", row(value)}, {"row", row(next)}}});
    value = next;
    return json::array({{{"fields", PlanFields()}, {"changes", changes}}});
  });
}

// The process operator 1 of team 1 plans at 40 % this month (it differs between the
// databases, as each fills its months in turn), for the calls about one process.
std::string ProcessOfOperator1(platform::Database& db) {
  std::string process;
  db.Query(
      "SELECT CDPROCESSO FROM PLANOPER WHERE CDOPERADOR = :O AND DTPLAMESEQUIPE = :M AND "
      "VRPERCTEMPOEST = 40",
      {{"O", bench::HistoryOperator(1)}, {"M", platform::FromIsoText(kMonth)}},
      [&](const platform::SqlRow& r) { process = r.Text(0); });
  return process;
}

// `sql` with each of its :NAME parameters replaced by the literal the service binds.
std::string WithValues(std::string sql,
                       const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, literal] : values) {
    const std::string marker = ":" + name;
    for (size_t at = sql.find(marker); at != std::string::npos; at = sql.find(marker, at)) {
      const size_t end = at + marker.size();
      if (end < sql.size() &&
          (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) {
        at = end;  // a longer name
        continue;
      }
      sql.replace(at, marker.size(), literal);
      at += literal.size();
    }
  }
  return sql;
}

// The plans the database chooses for the service's statements that read history, the
// service's own texts with the values written in, printed with PLANNER_HISTORY_EXPLAIN=1.
void Explain(platform::Database& db, const char* label) {
  const std::string op = "'" + bench::HistoryOperator(1) + "'",
                    team = "'" + bench::HistoryTeam(1) + "'", m = "'2024-03-01'",
                    process = "'" + bench::HistoryProcess(8) + "'", next = "'2024-04-01'";
  const std::vector<std::pair<std::string, std::string>> values = {
      {"OP", op},     {"T", team},   {"M", m},   {"N", next}, {"AFTER", "9223372036854775807"},
      {"ANYOP", "1"}, {"ANYP", "1"}, {"P", "''"}};
  namespace st = server::statements;
  const bool pg = db.Dialect() == platform::SqlDialect::PostgreSQL;
  std::vector<std::pair<const char*, std::string>> statements = {
      {"GetPlanOper", WithValues(st::kPlanOper, values)},
      {"GetPlanEquip", WithValues(st::PlanEquip(db.Dialect()), values)},
      // What a worked-hours row or a plan row written costs the triggers: the sums
      // server/schema.cpp's triggers run again, for the team month of one process. The
      // month as the trigger has it, a date (PostgreSQL adds a month to it).
      {"APONTAMENTO trigger (worked hours of a team month)",
       server::WorkedSumQuery(db.Dialect(), team, pg ? "DATE " + m : m, process)},
  };
  // Planned hours are kept summed on SQLite only.
  if (!pg) {
    statements.emplace_back("PLANOPER trigger (planned hours of a team month)",
                            server::PlannedSumQuery(team, m, process));
  }
  statements.emplace_back("GetPlanEquipOper", WithValues(st::kPlanEquipOper, values));
  statements.emplace_back("SetPlanOper (the month's sum)", WithValues(st::kMonthPercents, values));
  statements.emplace_back("GetHistPlanEquip", WithValues(st::kPlanHistory, values));
  std::printf("\n%s, 60 months: query plans\n", label);
  for (const auto& [name, sql] : statements) {
    std::printf("\n%s:\n", name);
    db.Query(pg ? "EXPLAIN " + sql : "EXPLAIN QUERY PLAN " + sql, {},
             [&](const platform::SqlRow& r) {
               std::printf("  %s\n", r[pg ? 0 : 3].DebugText().c_str());
             });
  }
  if (pg) {
    // The service's statements are prepared once per connection, and PostgreSQL may run
    // a prepared statement with a plan made for any value of its parameters: that plan.
    const std::vector<std::pair<const char*, std::string>> prepared = {
        {"GetPlanOper", st::kPlanOper},
        {"GetPlanEquip", st::PlanEquip(db.Dialect())},
        {"GetPlanEquipOper", st::kPlanEquipOper},
        {"SetPlanOper (the month's sum)", st::kMonthPercents},
        {"GetHistPlanEquip", st::kPlanHistory},
    };
    db.Execute("SET plan_cache_mode = force_generic_plan");
    for (const auto& [name, sql] : prepared) {
      const platform::PositionalSql ps = platform::ToPositional(sql, true);
      std::string args;
      for (const std::string& param : ps.names) {
        for (const auto& [key, literal] : values) {
          if (key == param) args += (args.empty() ? "" : ", ") + literal;
        }
      }
      db.Execute("PREPARE history_plan AS " + ps.text);
      std::printf("\n%s, prepared (the plan for any values):\n", name);
      db.Query("EXPLAIN EXECUTE history_plan(" + args + ")", {},
               [&](const platform::SqlRow& r) { std::printf("  %s\n", r[0].DebugText().c_str()); });
      db.Execute("DEALLOCATE history_plan");
    }
    db.Execute("RESET plan_cache_mode");
  }
  std::fflush(stdout);
}

struct World {
  std::unique_ptr<testsupport::ScratchDatabase> scratch;
  std::unique_ptr<platform::Database> db;
  fs::path dir;
  std::unique_ptr<Server> server;
  std::unique_ptr<testsupport::RawConnection> client;
};

void RunBackend(platform::SqlDialect dialect, const char* label) {
  if (!testsupport::ScratchDatabase::Available(dialect)) {
    std::printf("\n%s: skipped (PLANNER_TEST_PG_URL not set; run under scripts/with-postgres)\n",
                label);
    return;
  }
  std::map<int, World> worlds;
  for (int months : kMonths) {
    World& w = worlds[months];
    w.scratch = std::make_unique<testsupport::ScratchDatabase>(dialect, "history");
    w.dir = fs::temp_directory_path() /
            ("planner-history-" + std::to_string(getpid()) + "-" + std::to_string(months));
    fs::create_directories(w.dir);
    if (dialect == platform::SqlDialect::SQLite) {
      std::ofstream(w.scratch->Url().substr(7));  // the server opens an existing file only
    }
    w.db = w.scratch->Connect();
    const auto t0 = Clock::now();
    bench::HistoryShape shape;
    shape.months = months;
    const bench::HistoryCounts n = bench::FillHistory(*w.db, platform::FromIsoText(kToday), shape);
    // What a running database has done soon after a load: PostgreSQL's autovacuum has
    // gathered statistics, SQLite has moved its log into the file. SQLite's planner
    // needs no statistics.
    if (dialect == platform::SqlDialect::PostgreSQL) {
      w.db->Execute("ANALYZE");
    } else {
      w.db->Execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::printf(
        "%s, %d months: %ld operators, %ld plan rows, %ld worked-hours rows, %ld history rows, "
        "%ld absences (%.1f s)\n",
        label, months, n.operators, n.plans, n.worked, n.history, n.absences,
        std::chrono::duration<double>(Clock::now() - t0).count());
    std::fflush(stdout);
    if (months == 60 && std::getenv("PLANNER_HISTORY_EXPLAIN")) Explain(*w.db, label);
  }
  // Servers and connections once every database is filled: a keep-alive connection left
  // idle through a long fill would be closed by its server.
  for (auto& [months, w] : worlds) {
    w.server = std::make_unique<Server>(w.scratch->Url(), w.dir);
    w.client =
        std::make_unique<testsupport::RawConnection>(w.server->port(), std::chrono::seconds(10));
  }
  // Rounds taken in turn on the three databases, so a change in the machine's load
  // falls on all of them alike.
  constexpr int kRounds = 5;
  std::map<std::string, std::map<int, std::vector<double>>> samples;
  std::vector<std::string> order;
  for (const Method& m : Methods()) order.push_back(m.name);
  // The calls about one process, beside the team plan they detail.
  const char* const process_methods[] = {"GetPlanProcOper", "GetTendPlanEquip"};
  for (const char* name : process_methods) order.push_back(name);
  order.push_back("SetPlanOper");
  for (int round = 0; round < kRounds; ++round) {
    for (int months : kMonths) {
      World& w = worlds[months];
      for (const Method& m : Methods()) {
        samples[m.name][months].push_back(Time(*w.client, m.name, m.params));
      }
      const std::string team = bench::HistoryTeam(1), process = ProcessOfOperator1(*w.db);
      for (const char* name : process_methods) {
        samples[name][months].push_back(Time(*w.client, name, [&](int) {
          return json::array({team, kMonth, process});
        }));
      }
      samples["SetPlanOper"][months].push_back(TimeSet(*w.client, *w.db));
    }
  }
  std::printf("\n%s: median round trip in microseconds, one connection\n\n", label);
  std::printf("| method | 1 month | 12 months | 60 months | 60 / 1 |\n|---|---|---|---|---|\n");
  for (const std::string& name : order) {
    std::map<int, double> t;
    for (int months : kMonths) t[months] = Median(samples[name][months]);
    std::printf("| %s | %.0f | %.0f | %.0f | %.2f |\n", name.c_str(), t[1], t[12], t[60],
                t[60] / t[1]);
  }
  std::fflush(stdout);
  for (auto& [months, w] : worlds) {
    w.client.reset();
    w.server.reset();
    w.db.reset();
    fs::remove_all(w.dir);
  }
}

}  // namespace

int main() {
  try {
    RunBackend(platform::SqlDialect::SQLite, "SQLite");
    RunBackend(platform::SqlDialect::PostgreSQL, "PostgreSQL");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "history bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
