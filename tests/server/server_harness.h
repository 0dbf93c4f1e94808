// Test support for planner-server: a real server process on a loopback port, a
// throwaway database for it (an SQLite file or a PostgreSQL schema), and a small raw
// HTTP client that can also send broken requests.
#pragma once

#include <sys/types.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sql/database.h"
#include "tests/support/raw_http.h"
#include "tests/support/scratch_database.h"
#include "tests/support/sleeping_threads.h"

namespace server_test {

using nlohmann::json;

enum class Backend { SQLite, PostgreSQL };
std::string BackendName(Backend b);

// A database of its own for one test. For PostgreSQL a fresh schema in the database of
// PLANNER_TEST_PG_URL, named through the URL's options so the server uses it too.
class TestDatabase {
 public:
  // Skips nothing by itself: check Available() first.
  explicit TestDatabase(Backend backend);
  ~TestDatabase();
  static bool Available(Backend backend);

  Backend backend() const { return backend_; }
  const std::string& url() const { return scratch_.Url(); }
  platform::Database& db();           // a connection for set-up and checks
  void Disconnect() { db_.reset(); }  // closes it (db() opens it again)
  // Runs statements separated by ';' (no ';' inside them).
  void Exec(const std::string& statements);
  // The first column of the first row, as text ("" when no row).
  std::string Scalar(const std::string& sql, const platform::SqlParams& params = {});
  // PostgreSQL: backends waiting for a lock that backend `holder` holds, directly or
  // queued behind another such waiter; a sign that a writer waits where a test holds it.
  // Only those of `application` (the URL's application_name) when one is given.
  int WaitingBehind(int64_t holder, const std::string& application = "");

 private:
  Backend backend_;
  testsupport::ScratchDatabase scratch_;
  std::unique_ptr<platform::Database> db_;
};

// A planner-server process bound to 127.0.0.1 on a free port.
class ServerProcess {
 public:
  // Starts the server and waits until it listens. `extra` are further options; a
  // --port-file among them is the file waited for.
  ServerProcess(const std::string& db_url, const std::string& today,
                std::vector<std::string> extra = {}, int threads = 4);
  ~ServerProcess();  // kills it if still running

  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  // SIGTERM and wait; returns the exit status (or -1 if it had to be killed).
  int Stop(std::chrono::milliseconds wait = std::chrono::seconds(15));
  void Kill();  // SIGKILL and reap
  bool Running();
  std::string Log() const;  // what it wrote to standard error

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::filesystem::path dir_;
};

// PostgreSQL: the backend process of the connection `db`.
int64_t BackendPid(platform::Database& db);

// Runs planner-server with `args` to its end; returns the exit code and its output.
int RunServerCommand(const std::vector<std::string>& args, std::string* output = nullptr);

using testsupport::AwaitTrue;
using testsupport::HttpAnswer;
using testsupport::RawConnection;
using testsupport::SleepingThreads;

// The JSON form of a planning date.
inline std::string Iso(const char* ymd) { return std::string(ymd) + "T00:00:00"; }

// The change packet fields of the operator plan, in the screen's order.
json PlanFields();
// A plan row in that field order.
json PlanRow(const std::string& tree, const std::string& op, const std::string& process,
             const json& percent, const std::string& team, const std::string& month,
             const std::string& name = "");

}  // namespace server_test
