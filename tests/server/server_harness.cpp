/*
 * Runs the planner-server executable as a child process for tests and gives them scratch databases
 * to point it at. A server start forks and execs the binary with its output sent to a log in a
 * fresh temporary directory, then polls for the port file to learn which port was bound. The
 * process id is shared state: once the child is reaped it becomes -1, and the stop, kill and
 * running checks rely on that. One-shot commands take the same spawn and wait path but block until
 * exit or timeout.
 */
#include "server_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef PLANNER_SERVER_PATH
#error "PLANNER_SERVER_PATH must name the planner-server executable"
#endif

namespace server_test {
namespace {

std::filesystem::path NewTempDir(const std::string& what) {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("planner-" + what + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  // A directory left by an earlier process that had the same pid would otherwise leak stale files,
  // such as an old port file, into this run.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& out) {
  // The argument array and the path string are built before fork because, in a multithreaded
  // parent, the child may make only async-signal-safe calls until exec. The pointers borrow from
  // args, which must outlive this call.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(PLANNER_SERVER_PATH));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string out_path = out.string();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      // Both streams share one open file description, and so one offset, which keeps stdout and
      // stderr from overwriting each other in the log.
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    execv(PLANNER_SERVER_PATH, argv.data());
    // Reached only when execv fails. _exit skips the parent's atexit handlers and buffered output
    // copied by fork; the caller sees status 127.
    _exit(127);
  }
  return pid;
}

// Waits for a child; -1 when it did not end in time.
int WaitFor(pid_t pid, std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // A normal exit gives its own code, while death by signal gives 128 plus the signal number, so
    // SIGKILL (9) reads as 137. Neither can be confused with the -1 used for a timeout or a failed
    // waitpid.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::string BackendName(Backend b) { return b == Backend::SQLite ? "SQLite" : "PostgreSQL"; }

namespace {

platform::SqlDialect Dialect(Backend b) {
  return b == Backend::SQLite ? platform::SqlDialect::SQLite : platform::SqlDialect::PostgreSQL;
}

}  // namespace

bool TestDatabase::Available(Backend backend) {
  return testsupport::ScratchDatabase::Available(Dialect(backend));
}

TestDatabase::TestDatabase(Backend backend)
    : backend_(backend), scratch_(Dialect(backend), backend == Backend::SQLite ? "db" : "srv") {}

// Closes the connection before the members are destroyed, so the scratch database is never torn
// down under an open handle, whatever the declaration order.
TestDatabase::~TestDatabase() { db_.reset(); }

platform::Database& TestDatabase::db() {
  if (!db_) db_ = platform::Database::Open(url());
  return *db_;
}

// Splits on every semicolon without parsing SQL, so a semicolon inside a literal or a trigger body
// would cut the statement in two. Blank pieces, such as the one after a final semicolon, are
// skipped.
void TestDatabase::Exec(const std::string& statements) {
  std::stringstream s(statements);
  std::string one;
  while (std::getline(s, one, ';')) {
    if (one.find_first_not_of(" \n\t") == std::string::npos) continue;
    db().Execute(one);
  }
}

// Returns the first column of the first row as text; later rows are ignored. No rows and a NULL
// value both give an empty string.
std::string TestDatabase::Scalar(const std::string& sql, const platform::SqlParams& params) {
  std::string out;
  bool first = true;
  db().Query(sql, params, [&](const platform::SqlRow& r) {
    if (!first) return;
    first = false;
    const platform::Variant& v = r[0];
    out = v.IsNull()                                    ? ""
          : v.type() == platform::Variant::Type::String ? v.AsString()
                                                        : v.DebugText();
  });
  return out;
}

// Counts sessions blocked by the holder directly or through others: if 200 waits on 100 and 300
// waits on 200, holder 100 gives 2. UNION drops repeated pids, so the recursion ends even on a
// cycle. An empty application name counts them all. Needs PostgreSQL.
int TestDatabase::WaitingBehind(int64_t holder, const std::string& application) {
  return std::stoi(Scalar(
      "WITH RECURSIVE w(pid) AS (SELECT pid FROM pg_stat_activity WHERE " + std::to_string(holder) +
          " = ANY(pg_blocking_pids(pid)) UNION SELECT a.pid FROM pg_stat_activity a JOIN w "
          "ON w.pid = ANY(pg_blocking_pids(a.pid))) SELECT COUNT(*) FROM w JOIN "
          "pg_stat_activity a ON a.pid = w.pid WHERE :APP = '' OR a.application_name = :APP",
      {{"APP", application}}));
}

int64_t BackendPid(platform::Database& db) {
  int64_t pid = 0;
  db.Query("SELECT pg_backend_pid()", {}, [&](const platform::SqlRow& r) { pid = r.Integer(0); });
  return pid;
}

ServerProcess::ServerProcess(const std::string& db_url, const std::string& today,
                             std::vector<std::string> extra, int threads) {
  dir_ = NewTempDir("server");
  // A test may name the port file itself (to see how it is written).
  std::filesystem::path port_file = dir_ / "port";
  // Stopping at i + 1 keeps the value lookup in range when the flag comes last, and also handles
  // an empty list. If the flag is repeated, the last value is the one polled.
  for (size_t i = 0; i + 1 < extra.size(); ++i) {
    if (extra[i] == "--port-file") port_file = extra[i + 1];
  }
  std::vector<std::string> args = {"--db",        db_url,
                                   "--listen",    "127.0.0.1:0",
                                   "--port-file", port_file.string(),
                                   "--threads",   std::to_string(threads)};
  // Tests serve scratch databases; the refusal of a missing file is tested on its own.
  if (db_url.starts_with("sqlite:")) args.push_back("--create-db");
  if (!today.empty()) {
    args.push_back("--today");
    args.push_back(today);
  }
  args.insert(args.end(), extra.begin(), extra.end());
  pid_ = Spawn(args, dir_ / "server.log");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    // Port 0 in the listen address lets the system pick a free port, so this file is how the
    // harness learns it. A symlink at the path does not count as the server's answer, and polling
    // goes on.
    if (std::filesystem::exists(port_file) && !std::filesystem::is_symlink(port_file)) {
      port_ = static_cast<uint16_t>(std::stoi(ReadFile(port_file)));
      return;
    }
    // An early exit ends the wait at once instead of using up the 30 seconds.
    if (!Running()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The destructor does not run when a constructor throws, so the child has to be killed here.
  Kill();
  throw std::runtime_error("planner-server did not start: " + Log());
}

ServerProcess::~ServerProcess() {
  Kill();
  std::filesystem::remove_all(dir_);
}

bool ServerProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // waitpid has reaped the child, so its pid may be reused; clearing it keeps a later Kill from
    // signalling an unrelated process. The exit status is dropped, and a Stop after this returns
    // -1.
    pid_ = -1;
    return false;
  }
  return true;
}

// Asks for a clean shutdown with SIGTERM and returns the exit status. Gives -1 when no child is
// held or when it outlasts the wait, in which case it is killed.
int ServerProcess::Stop(std::chrono::milliseconds wait) {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  const int status = WaitFor(pid_, wait);
  if (status < 0) {
    Kill();
    return -1;
  }
  pid_ = -1;
  return status;
}

void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Waiting after SIGKILL reaps the child, so no zombie stays behind.
  WaitFor(pid_, std::chrono::seconds(10));
  pid_ = -1;
}

std::string ServerProcess::Log() const { return ReadFile(dir_ / "server.log"); }

int RunServerCommand(const std::vector<std::string>& args, std::string* output) {
  const auto dir = NewTempDir("cmd");
  const pid_t pid = Spawn(args, dir / "out.log");
  int status = WaitFor(pid, std::chrono::seconds(120));
  if (status < 0) {
    kill(pid, SIGKILL);
    // Reaps the killed child but leaves status at -1, so the caller can still tell a timeout from
    // an exit code.
    WaitFor(pid, std::chrono::seconds(10));
  }
  // The output must be read before its directory is removed; a null pointer means the caller does
  // not want it.
  if (output) *output = ReadFile(dir / "out.log");
  std::filesystem::remove_all(dir);
  return status;
}

json PlanFields() {
  return json::array({
      {{"name", "CDARVPROCESS"}, {"type", "string"}, {"size", 20}},
      {{"name", "CDOPERADOR"}, {"type", "string"}, {"size", 12}},
      {{"name", "CDPROCESSO"}, {"type", "string"}, {"size", 10}},
      {{"name", "NMPROCESSO"}, {"type", "string"}, {"size", 100}},
      {{"name", "VRPERCTEMPOEST"}, {"type", "float"}},
      {{"name", "CDEQUIPETRAB"}, {"type", "string"}, {"size", 10}},
      {{"name", "DTPLAMESEQUIPE"}, {"type", "datetime"}},
  });
}

// Values are positional and must follow the column order of PlanFields, so name goes fourth
// although it is the last parameter. Percent is raw json, which lets a test pass null or a wrongly
// typed value.
json PlanRow(const std::string& tree, const std::string& op, const std::string& process,
             const json& percent, const std::string& team, const std::string& month,
             const std::string& name) {
  return json::array({tree, op, process, name, percent, team, Iso(month.c_str())});
}

}  // namespace server_test
