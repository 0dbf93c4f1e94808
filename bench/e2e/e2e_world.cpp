/*
 * Builds what the end-to-end benchmarks run on: a server process over a generated SQLite file, and
 * the helpers that drive it through the screen's host or by bare calls. The table in Sizes fixes
 * which teams exist, and each team and operator code derives from a size's place in it, so data
 * and scenarios agree without sharing more state. World starts the server first, because that
 * creates the tables Generate fills. MakeRunner then aims a host at the same port and database.
 * Failures in running commands, in dialogs or in calls surface as exceptions, which end a run
 * instead of skewing its timings.
 */
#include "bench/e2e/e2e_world.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "framework/mko/host_config.h"
#include "platform/core/datetime.h"

namespace e2e {
namespace {

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

const std::vector<TeamSize>& Sizes() {
  static const std::vector<TeamSize> sizes = {{10, 5},   {10, 50},  {100, 5},
                                              {100, 50}, {1000, 5}, {1000, 50}};
  return sizes;
}

std::string TeamSize::Typed() const {
  // The text is the size's position plus 11: 10x5 gives "11", 1000x50 gives "16". Reordering the
  // table therefore changes the codes, and a size outside it throws.
  for (size_t i = 0; i < Sizes().size(); ++i) {
    if (Sizes()[i].operators == operators && Sizes()[i].rows == rows) return std::to_string(11 + i);
  }
  throw std::logic_error("not a measured size");
}

// Eight zeros and the two typed digits make the 10 characters, which holds while the table has at
// most 89 sizes.
std::string TeamSize::Code() const { return "00000000" + Typed(); }

std::string TeamSize::Operator(int i) const {
  const std::string n = std::to_string(i);
  // Zero-padded to four digits so that text order equals numeric order: operator 7 of 10x5 is
  // "T11O0007". The min keeps the unsigned subtraction from wrapping on longer numbers.
  return "T" + Typed() + "O" + std::string(4 - std::min<size_t>(4, n.size()), '0') + n;
}

std::string TeamSize::Name() const {
  return std::to_string(operators) + "x" + std::to_string(rows);
}

void Generate(platform::Database& db) {
  platform::SqlTransaction t(db);
  db.Execute("INSERT INTO PROCESSO VALUES ('P1', '01', 'Produção', 1)");
  db.Execute("INSERT INTO PROCESSO VALUES ('P11', '0101', 'Usinagem', 2)");
  for (int p = 1; p <= 50; ++p) {
    db.Execute("INSERT INTO PROCESSO VALUES (:C, :A, :N, 3)",
               {{"C", "P11" + Two(p)}, {"A", "0101" + Two(p)}, {"N", "Processo " + Two(p)}});
  }
  const platform::Variant month = platform::FromIsoText(kMonthIso);
  for (const TeamSize& s : Sizes()) {
    db.Execute("INSERT INTO EQUIPETRAB VALUES (:C, :N)",
               {{"C", s.Code()}, {"N", "Equipe " + s.Name()}});
    // Both kinds of plan add up to 50 % (5 × 10 or 50 × 1), so raising one row by a point stays
    // below 100.
    const double percent = s.rows == 5 ? 10 : 1;
    for (int i = 0; i < s.operators; ++i) {
      const std::string op = s.Operator(i);
      // Named in code order: the list comes by name.
      db.Execute("INSERT INTO OPERADOR VALUES (:O, :N, :T, 8)",
                 {{"O", op}, {"N", "Operador " + op}, {"T", s.Code()}});
      // Rows use processes P1101 upwards, so a size may not have more rows than the 50 processes
      // inserted above.
      for (int p = 1; p <= s.rows; ++p) {
        db.Execute(
            "INSERT INTO PLANOPER VALUES (:O, :M, :P, :T, :V)",
            {{"O", op}, {"M", month}, {"P", "P11" + Two(p)}, {"T", s.Code()}, {"V", percent}});
      }
    }
  }
  t.Commit();
}

World::World() {
  db_url_ = "sqlite:" + (temp_.Path() / "e2e.db").string();
  host::ServerSettings s;
  s.executable = PLANNER_SERVER_PATH;
  s.db_url = db_url_;
  s.today = kToday;
  s.work_dir = temp_.Path();
  server_ = std::make_unique<host::ServerProcess>(s);
  server_->Start();  // creates the tables
  db_ = platform::Database::Open(db_url_);
  Generate(*db_);
}

// Runs before the members are destroyed, so the server has been told to stop before its database
// folder goes.
World::~World() { server_->Stop(); }

// The runner talks to the world's server, so the world must outlive it.
std::unique_ptr<host::ScenarioRunner> MakeRunner(const World& world) {
  host::RunnerOptions o;
  o.server_executable = PLANNER_SERVER_PATH;
  o.package_path = {PLANNER_PACKAGE_DIR};
  o.scenario_name = "e2e";
  framework::HostConfig config;
  config.Set("server.host", "127.0.0.1");
  config.Set("server.port", std::to_string(world.Port()));
  config.Set("database.url", world.DbUrl());
  return std::make_unique<host::ScenarioRunner>(std::move(o), std::move(config));
}

std::vector<host::Command> Commands(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return host::ParseScenario(text);
}

void RunOrThrow(host::ScenarioRunner& runner, const std::vector<host::Command>& commands) {
  // One report stream for every step: building a stream is the harness's cost, not the
  // screen's, and it is made inside the timed steps.
  thread_local std::ostringstream report;
  // Emptying the text does not reset the stream's error flags, hence both calls.
  report.str("");
  report.clear();
  if (!runner.Run(commands, report)) throw std::runtime_error(report.str());
}

void ExpectQuiet(host::ScenarioRunner& runner) {
  platform::HeadlessDialogs& d = runner.Dialogs();
  if (std::optional<std::string> e = d.TakeError()) throw std::runtime_error("error: " + *e);
  if (std::optional<std::string> m = d.TakeMessage()) throw std::runtime_error("message: " + *m);
}

ProcessMemory MemoryOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  ProcessMemory m;
  std::string key;
  // Reads word by word; units and other fields pass as unmatched keys. If the file can't be
  // opened, both values stay 0.
  while (in >> key) {
    if (key == "VmRSS:") in >> m.rss_kib;
    if (key == "VmHWM:") in >> m.hwm_kib;
  }
  return m;
}

int OpenFds(pid_t pid) {
  int n = 0;
  if (DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
    while (dirent* e = readdir(d)) {
      // Skips the "." and ".." entries. An unreadable directory counts as 0.
      if (e->d_name[0] != '.') ++n;
    }
    closedir(d);
  }
  return n;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

testsupport::json Call(testsupport::RawConnection& c, const std::string& method,
                       const testsupport::json& params) {
  testsupport::json answer = c.Call(method, params);
  if (answer.contains("error")) throw std::runtime_error(method + ": " + answer["error"].dump());
  const testsupport::json& result = answer["result"];
  // A call can fail in two ways: a protocol error above, or a result whose status is missing or
  // not "ok". The whole answer is returned, so callers index into result and data themselves.
  if (result.value("status", "") != "ok") throw std::runtime_error(method + ": " + result.dump());
  return answer;
}

}  // namespace e2e
