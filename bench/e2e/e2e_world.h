// What the end-to-end benchmarks share: a generated SQLite database with one team per
// size (operators × plan rows), a planner-server on a loopback port over it, the
// screen's host driven by scenario commands, and a minimal JSON-RPC client that makes
// the same remote calls bare.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/scenario.h"
#include "host/scenario_runner.h"
#include "host/server_process.h"
#include "host/temp_dir.h"
#include "platform/sql/database.h"
#include "tests/support/raw_http.h"

namespace e2e {

inline constexpr const char* kToday = "2024-03-15";
inline constexpr const char* kMonth = "2024-03-01";
inline constexpr const char* kMonthIso = "2024-03-01T00:00:00";

// One team of `operators` operators, each planned on `rows` processes of the month.
struct TeamSize {
  int operators;
  int rows;
  std::string Code() const;           // the team's code as stored (10 characters)
  std::string Typed() const;          // what the user types for it
  std::string Operator(int i) const;  // code of operator i (from 0), in list order
  std::string Name() const;           // "1000x50"
};

// The sizes measured: 10, 100 and 1,000 operators with plans of 5 and 50 rows.
const std::vector<TeamSize>& Sizes();

// Writes the sizes' teams, a process tree with 50 processes on its deepest level,
// operators and their plans (each row 10 % with 5 rows, 1 % with 50, so every plan
// leaves a placeholder row) into the database at `url`, whose tables exist.
void Generate(platform::Database& db);

// A planner-server over a generated database in a temporary folder.
class World {
 public:
  World();
  ~World();
  uint16_t Port() const { return static_cast<uint16_t>(server_->Port()); }
  pid_t ServerPid() const { return server_->Pid(); }
  const std::string& DbUrl() const { return db_url_; }
  platform::Database& Db() { return *db_; }

 private:
  host::TempDir temp_{"planner-e2e-"};
  std::string db_url_;
  std::unique_ptr<host::ServerProcess> server_;
  std::unique_ptr<platform::Database> db_;
};

// The screen's host pointed at `world`, with the screen's package on the build's path.
std::unique_ptr<host::ScenarioRunner> MakeRunner(const World& world);

// Parses scenario lines into commands, once, so a timed loop only runs them.
std::vector<host::Command> Commands(const std::vector<std::string>& lines);

// Runs commands; throws std::runtime_error with the runner's report when one fails.
void RunOrThrow(host::ScenarioRunner& runner, const std::vector<host::Command>& commands);

// Throws when the screen showed an error or a message since the last call (a timed
// step that failed quietly would measure nothing).
void ExpectQuiet(host::ScenarioRunner& runner);

// Resident and peak resident memory of a process from /proc, in KiB; and its open
// file descriptors.
struct ProcessMemory {
  long rss_kib = 0;
  long hwm_kib = 0;
};
ProcessMemory MemoryOf(pid_t pid);
int OpenFds(pid_t pid);
// Resets this process's peak resident memory to the current one.
void ResetPeak();

// A bare JSON-RPC call on a kept-alive connection: sends, reads and parses the answer,
// and throws when the service reports an error.
testsupport::json Call(testsupport::RawConnection& c, const std::string& method,
                       const testsupport::json& params);

}  // namespace e2e
