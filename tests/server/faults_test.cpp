// The service under an administrator's mistakes and a stuck database: a missing or
// removed database file, a lock held for long by someone else, a stop while a call
// waits, a planted link at the port file, a lost PostgreSQL connection, two demo fills
// at once.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "plan_fixture.h"

namespace server_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* kMonth = "2024-03-01";

json Insert(const json& row) { return {{"op", "insert"}, {"row", row}}; }

std::string Slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A folder of its own, removed at the end.
struct Scratch {
  Scratch() {
    static std::atomic<int> n{0};
    dir = fs::temp_directory_path() /
          ("planner-faults-" + std::to_string(getpid()) + "-" + std::to_string(n++));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
  fs::path dir;
};

TEST(MissingDatabase, NeverCreatedUnlessAsked) {
  Scratch s;
  const fs::path file = s.dir / "mistyped.db";
  const std::string url = "sqlite:" + file.string();
  std::string out;
  EXPECT_EQ(RunServerCommand({"--db", url, "--listen", "127.0.0.1:0"}, &out), 1);
  EXPECT_NE(out.find("does not exist"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(file));

  // Asked for: with --create-db, and by --demo-data, each saying so.
  {
    ServerProcess server(url, "2024-03-15", {"--create-db"});
    RawConnection c(server.port());
    EXPECT_EQ(c.Call("GetPlanOper", json::array({"O1", Iso(kMonth)}))["result"]["status"], "ok");
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_NE(server.Log().find("created the new database " + url), std::string::npos)
        << server.Log();
  }
  const std::string demo = "sqlite:" + (s.dir / "demo.db").string();
  EXPECT_EQ(RunServerCommand({"--db", demo, "--today", "2024-03-15", "--demo-data"}, &out), 0);
  EXPECT_NE(out.find("created the new database"), std::string::npos) << out;
  // An existing file is served without being "created".
  ServerProcess again(demo, "2024-03-15");
  EXPECT_EQ(again.Stop(), 0);
  EXPECT_EQ(again.Log().find("created"), std::string::npos) << again.Log();
}

class DeletedDatabase : public PlanServerTest {};

TEST_P(DeletedDatabase, WritesRefusedAndHealthSaysWhy) {
  // What an administrator does by mistake: rm planner.db* under the running server.
  const fs::path file = data_->url().substr(7);
  RawConnection c = Connect();
  ASSERT_EQ(
      SetPlan(c, json::array({Insert(PlanRow("010103", "O1", "P113", 5, "T1", kMonth))}))["status"],
      "ok");
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
  json r = SetPlan(c, json::array({Insert(PlanRow("010104", "O1", "P114", 5, "T1", kMonth))}));
  EXPECT_EQ(r["code"], -32000) << r.dump();
  EXPECT_NE(r["message"].get<std::string>().find("removido ou substituído"), std::string::npos);
  RawConnection h = Connect();
  h.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  HttpAnswer health = h.Read();
  EXPECT_EQ(health.status, 503);
  EXPECT_NE(health.body.find("was removed"), std::string::npos) << health.body;
  EXPECT_NE(server_->Log().find("SetPlanOper id=1 error -32000"), std::string::npos)
      << server_->Log();
}

INSTANTIATE_TEST_SUITE_P(Backends, DeletedDatabase, ::testing::Values(Backend::SQLite), ParamName);

// Someone else holds the lock (an administrator's open transaction; on SQLite an
// outside BEGIN IMMEDIATE) until everything below has happened. Server A waits at most
// 2 s for a lock; the patient server far longer than the test runs.
class LockHeld : public PlanServerTest {
 protected:
  std::vector<std::string> ServerArgs() const override { return {"--busy-timeout-ms", "2000"}; }

  // A SetPlanOper of O1 on its own connection; the result (or error) and its duration.
  struct Outcome {
    json answer;
    std::chrono::milliseconds took{};
    std::string failure;
  };
  static std::future<Outcome> WriteO1(uint16_t port, const std::string& process,
                                      const std::string& tree) {
    return std::async(std::launch::async, [port, process, tree] {
      Outcome o;
      const auto start = Clock::now();
      try {
        RawConnection c(port, 120s);
        json r = c.Call("SetPlanOper",
                        json::array({{{"fields", PlanFields()},
                                      {"changes", json::array({Insert(PlanRow(
                                                      tree, "O1", process, 5, "T1", kMonth))})}}}));
        o.answer = r.contains("result") ? r["result"] : r["error"];
      } catch (const std::exception& e) {
        o.failure = e.what();
      }
      o.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      return o;
    });
  }
};

TEST_P(LockHeld, OthersAnswerWritersGiveUpInTimeAndStopIsBounded) {
  const bool pg = GetParam() == Backend::PostgreSQL;
  const std::string app = "planner_patient_" + std::to_string(getpid());
  ServerProcess patient(pg ? data_->url() + "&application_name=" + app : data_->url(), Today(),
                        {"--busy-timeout-ms", "600000", "--statement-timeout-ms", "600000"});
  auto holder = platform::Database::Open(data_->url());
  int64_t holder_pid = 0;
  if (pg) {
    holder_pid = BackendPid(*holder);
    holder->Begin();
    holder->Query("SELECT CDOPERADOR FROM OPERADOR WHERE CDOPERADOR = 'O1' FOR UPDATE", {},
                  [](const platform::SqlRow&) {});
  } else {
    holder->Begin(platform::SqlLock::Immediate);
  }
  // The patient server's writer waits for the lock before that server is told to stop.
  auto stuck = WriteO1(patient.port(), "P113", "010103");
  auto waiting = [&] {
    return pg ? data_->WaitingBehind(holder_pid, app) >= 1 : SleepingThreads(patient.pid()) >= 1;
  };
  ASSERT_TRUE(AwaitTrue(waiting)) << "the patient server's writer never waited for the lock";
  auto first = WriteO1(server_->port(), "P113", "010103");
  auto queued = WriteO1(server_->port(), "P114", "010104");
  auto stopped = std::async(std::launch::async, [&patient] {
    const auto start = Clock::now();
    const int status = patient.Stop(60s);
    return std::make_pair(status, Clock::now() - start);
  });

  // While the lock is held, until both writers of A and the patient server are done:
  // /health and another operator's read answer.
  RawConnection health = Connect();
  RawConnection reader = Connect();
  std::chrono::milliseconds slowest{0};
  auto done = [](auto& f) { return f.wait_for(50ms) == std::future_status::ready; };
  int rounds = 0;
  for (; rounds < 2000 && !(done(first) && done(queued) && done(stopped)); ++rounds) {
    auto start = Clock::now();
    ASSERT_TRUE(health.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(health.Read().status, 200);
    json r = reader.Call("GetPlanOper", json::array({"O3", Iso(kMonth)}), rounds + 1);
    EXPECT_EQ(r["result"]["status"], "ok") << r.dump();
    slowest = std::max(slowest,
                       std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
  }
  EXPECT_GT(rounds, 0);
  RecordProperty("slowest_health_and_read_ms", static_cast<int>(slowest.count()));

  // Both writers of A ended with a clear error after its 2 s, the lock still held: the
  // one waiting for the database and the one queued behind it (or waiting beside it).
  for (auto* f : {&first, &queued}) {
    ASSERT_TRUE(done(*f));
    Outcome o = f->get();
    EXPECT_EQ(o.failure, "");
    EXPECT_EQ(o.answer["code"], -32000) << o.answer.dump() << "\n" << server_->Log();
    EXPECT_NE(o.answer["message"].get<std::string>().find("ocupado"), std::string::npos);
    RecordProperty(f == &first ? "writer_waiting_ms" : "writer_queued_ms",
                   static_cast<int>(o.took.count()));
    EXPECT_GE(o.took, 1500ms);
  }
  // The patient server stopped by itself, the lock still held, its call unanswered.
  ASSERT_TRUE(done(stopped));
  const auto [status, took] = stopped.get();
  RecordProperty(
      "stop_with_a_call_stuck_ms",
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_EQ(status, 0);
  EXPECT_NE(stuck.get().failure, "");
  EXPECT_NE(patient.Log().find("abandoned"), std::string::npos) << patient.Log();
  holder->Rollback();

  // The lock gone, A writes again; nothing of the refused writes was stored.
  RawConnection c = Connect();
  EXPECT_EQ(
      SetPlan(c, json::array({Insert(PlanRow("010104", "O1", "P114", 5, "T1", kMonth))}))["status"],
      "ok");
  EXPECT_EQ(data_->Scalar("SELECT COUNT(*) FROM PLANOPER WHERE CDPROCESSO = 'P113' AND "
                          "DTPLAMESEQUIPE = '2024-03-01'"),
            "0");
}

PLAN_BACKENDS(LockHeld);

TEST(PortFile, NeverWrittenThroughALink) {
  Scratch s;
  TestDatabase data(Backend::SQLite);
  data.db();  // the file exists
  const fs::path victim = s.dir / "victim";
  std::ofstream(victim) << "keep\n";
  const fs::path port_file = s.dir / "port";
  fs::create_symlink(victim, port_file.string() + ".tmp");
  std::string out;
  EXPECT_EQ(
      RunServerCommand(
          {"--db", data.url(), "--listen", "127.0.0.1:0", "--port-file", port_file.string()}, &out),
      1);
  EXPECT_NE(out.find("Cannot write the port file"), std::string::npos) << out;
  EXPECT_EQ(Slurp(victim), "keep\n");

  // A link at the port file's own name is replaced, not followed.
  fs::remove(port_file.string() + ".tmp");
  fs::create_symlink(victim, port_file);
  {
    ServerProcess server(data.url(), "2024-03-15", {"--port-file", port_file.string()});
    EXPECT_FALSE(fs::is_symlink(port_file));
    EXPECT_EQ(Slurp(port_file), std::to_string(server.port()) + "\n");
  }
  EXPECT_EQ(Slurp(victim), "keep\n");
}

TEST(OpenFiles, SoftLimitRaisedToTheHardOne) {
  rlimit mine{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &mine), 0);
  if (mine.rlim_max < 2048) GTEST_SKIP() << "hard limit too low to tell";
  // The server inherits a low soft limit from this process.
  rlimit low = mine;
  low.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  TestDatabase data(Backend::SQLite);
  ServerProcess server(data.url(), "2024-03-15");
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &mine), 0);
  std::ifstream limits("/proc/" + std::to_string(server.pid()) + "/limits");
  std::string line;
  while (std::getline(limits, line) && !line.starts_with("Max open files")) {
  }
  std::istringstream fields(line.substr(14));
  std::string soft, hard;
  fields >> soft >> hard;
  EXPECT_EQ(soft, hard) << line;
}

// Out of descriptors: the server says so once, keeps serving whom it has, and accepts
// again once descriptors are free.
TEST(OpenFiles, AcceptFailureLoggedAndOvercome) {
  Scratch s;
  TestDatabase data(Backend::SQLite);
  data.db();
  const fs::path port_file = s.dir / "port", log = s.dir / "server.log";
  const std::string url = data.url(), port_path = port_file.string(), log_path = log.string();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit few{64, 64};
    setrlimit(RLIMIT_NOFILE, &few);
    const int fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    execl(PLANNER_SERVER_PATH, PLANNER_SERVER_PATH, "--db", url.c_str(), "--listen", "127.0.0.1:0",
          "--threads", "1", "--port-file", port_path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The port, once written; a server that ends first never writes it.
  uint16_t port = 0;
  int status = 0;
  bool ended = false;
  AwaitTrue([&] {
    std::ifstream f(port_file);
    if (f >> port) return true;
    ended = waitpid(pid, &status, WNOHANG) == pid;
    return ended;
  });
  ASSERT_FALSE(ended) << Slurp(log);
  ASSERT_NE(port, 0) << Slurp(log);
  {
    RawConnection first(port);
    ASSERT_TRUE(first.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(first.Read().status, 200);
    std::vector<std::unique_ptr<RawConnection>> crowd;
    for (int i = 0; i < 80; ++i) crowd.push_back(std::make_unique<RawConnection>(port, 5s));
    ASSERT_TRUE(AwaitTrue([&] { return Slurp(log).find("cannot accept") != std::string::npos; }))
        << Slurp(log);
    // At least six of its 50 ms retries, all failing; the log must say it once.
    std::this_thread::sleep_for(300ms);
    // The connection it holds is still served.
    ASSERT_TRUE(first.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(first.Read().status, 200);
  }
  RawConnection later(port);
  ASSERT_TRUE(later.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(later.Read().status, 200);
  kill(pid, SIGTERM);
  if (!AwaitTrue([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the server did not stop on SIGTERM";
  }
  const std::string text = Slurp(log);
  EXPECT_NE(text.find("cannot accept a connection: Too many open files"), std::string::npos)
      << text;
  // Once a spell, not at every retry; each spell ends. When the crowd leaves, the
  // backlog's connections can take the freed descriptors and begin a second spell.
  int spells = 0;
  bool failing = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("cannot accept") != std::string::npos) {
      EXPECT_FALSE(failing) << "said again within a spell:\n" << text;
      failing = true;
      ++spells;
    } else if (line.find("accepting connections again") != std::string::npos) {
      EXPECT_TRUE(failing) << text;
      failing = false;
    }
  }
  EXPECT_GE(spells, 1) << text;
  EXPECT_FALSE(failing) << "the last spell never ended:\n" << text;
}

// Two --demo-data runs at once over one empty database: one fills it, the other says
// it is not empty (not a duplicate-key failure), and the set is there once.
class DemoRace : public ::testing::TestWithParam<Backend> {};

TEST_P(DemoRace, SecondFillerSaysTheDatabaseIsNotEmpty) {
  if (!TestDatabase::Available(GetParam())) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
  TestDatabase data(GetParam());
  auto fill = [&data] {
    std::string out;
    const int status =
        RunServerCommand({"--db", data.url(), "--today", "2024-03-15", "--demo-data"}, &out);
    return std::make_pair(status, out);
  };
  auto a = std::async(std::launch::async, fill);
  auto b = std::async(std::launch::async, fill);
  auto [sa, oa] = a.get();
  auto [sb, ob] = b.get();
  EXPECT_EQ(sa + sb, 1) << oa << ob;
  EXPECT_NE((sa ? oa : ob).find("not empty"), std::string::npos) << oa << ob;
  EXPECT_EQ(data.Scalar("SELECT COUNT(*) FROM EQUIPETRAB"), "6");
}

INSTANTIATE_TEST_SUITE_P(Backends, DemoRace,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL), ParamName);

// PostgreSQL restarted or the connections killed: the call says the connection was
// lost (not that the statement was refused), and the service reconnects by itself.
TEST(LostConnection, ReportedAsLostThenReconnected) {
  if (!TestDatabase::Available(Backend::PostgreSQL)) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
  TestDatabase data(Backend::PostgreSQL);
  const std::string app = "planner_lost_" + std::to_string(getpid());
  ServerProcess server(data.url() + "&application_name=" + app, "2024-03-15", {}, 2);
  data.Exec(kFixtureSql);
  RawConnection c(server.port());
  auto read = [&c](int id) { return c.Call("GetPlanOper", json::array({"O1", Iso(kMonth)}), id); };
  ASSERT_EQ(read(1)["result"]["status"], "ok");
  const auto backends = [&] {
    return std::stoi(data.Scalar(
        "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = '" + app + "'"));
  };
  const int lost_connections = backends();
  ASSERT_GE(lost_connections, 1);
  auto admin = platform::Database::Open(std::getenv("PLANNER_TEST_PG_URL"));
  admin->Execute(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" + app +
      "'");
  ASSERT_TRUE(AwaitTrue([&] { return backends() == 0; }))
      << "the server's connections were not ended";
  json lost = read(2);
  ASSERT_TRUE(lost.contains("error")) << lost.dump();
  EXPECT_EQ(lost["error"]["code"], -32000);
  EXPECT_NE(lost["error"]["message"].get<std::string>().find("perdida"), std::string::npos);
  // Each lost connection fails one call at most, whichever calls the pool lends it to
  // (a connection lent to none stays lost until lent), and the service reconnects.
  int failures = 1, successes = 0;
  for (int id = 3; id < 3 + 4 * lost_connections + 4; ++id) {
    if (read(id).contains("result")) {
      ++successes;
    } else {
      ++failures;
    }
  }
  EXPECT_LE(failures, lost_connections);
  EXPECT_GE(successes, 4) << "the service did not reconnect";
  EXPECT_EQ(server.Log().find("refused the statement"), std::string::npos) << server.Log();
}

// Disk full: the write is answered "not made, try again" naming the cause, nothing is
// written, /health says degraded until a write commits again.
void ExpectNoSpaceThenRecovery(RawConnection& c, uint16_t port, const std::function<void()>& free,
                               const std::function<std::string()>& log) {
  const auto health = [port] {
    RawConnection h(port);
    h.Send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
    return h.Read();
  };
  const json insert = json::array(
      {{{"fields", PlanFields()},
        {"changes", json::array({Insert(PlanRow("010103", "O1", "P113", 5, "T1", kMonth))})}}});
  json r = c.Call("SetPlanOper", insert, 1);
  ASSERT_TRUE(r.contains("error")) << r.dump();
  EXPECT_EQ(r["error"]["code"], -32000);
  EXPECT_NE(r["error"]["message"].get<std::string>().find("sem espaço em disco"), std::string::npos)
      << r.dump();
  HttpAnswer degraded = health();
  EXPECT_EQ(degraded.status, 200);
  EXPECT_EQ(degraded.Json()["status"], "degraded") << degraded.body;
  // Reads go on.
  EXPECT_EQ(c.Call("GetPlanOper", json::array({"O1", Iso(kMonth)}), 2)["result"]["status"], "ok");
  free();
  EXPECT_EQ(c.Call("SetPlanOper", insert, 3)["result"]["status"], "ok");
  const HttpAnswer healthy = health();
  EXPECT_EQ(healthy.Json()["status"], "ok") << healthy.body;
  EXPECT_FALSE(healthy.Json().contains("message")) << healthy.body;
  const std::string text = log();
  EXPECT_NE(text.find("SetPlanOper id=1 error -32000"), std::string::npos) << text;
  EXPECT_EQ(text.find("-32603"), std::string::npos) << text;
}

// A real full file system, on SQLite: a small tmpfs mounted in a mount namespace of
// this test process alone (and the server it starts), so nothing outside sees it.
TEST(DiskFull, SqliteAnsweredAsNotMadeAndHealthDegraded) {
  if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 ||
      mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    GTEST_SKIP() << "needs root to mount a small file system of its own";
  }
  Scratch s;
  ASSERT_EQ(mount("tmpfs", s.dir.c_str(), "tmpfs", 0, "size=4m"), 0) << std::strerror(errno);
  struct Unmount {
    fs::path dir;
    ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{s.dir};
  const std::string url = "sqlite:" + (s.dir / "planner.db").string();
  ServerProcess server(url, "2024-03-15", {"--create-db"}, 2);
  auto db = platform::Database::Open(url);
  ExecFixture(*db);
  // An empty log, so the next write must take new space; then the space all taken.
  db->Execute("PRAGMA wal_checkpoint(TRUNCATE)");
  const fs::path filler = s.dir / "filler";
  {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
  }
  RawConnection c(server.port());
  ExpectNoSpaceThenRecovery(
      c, server.port(), [&] { fs::remove(filler); }, [&] { return server.Log(); });
  EXPECT_NE(server.Log().find("database or disk is full"), std::string::npos) << server.Log();
  int rows = 0;
  db->Query(
      "SELECT CDOPERADOR FROM PLANOPER WHERE CDPROCESSO = 'P113' AND DTPLAMESEQUIPE = "
      "'2024-03-01'",
      {}, [&](const platform::SqlRow&) { ++rows; });
  EXPECT_EQ(rows, 1);  // the write after the space came back, once
}

// PostgreSQL's disk_full (SQLSTATE 53100), raised where the insert would extend the
// table: the server's own text is in its language, the code is what the service knows.
TEST(DiskFull, PostgresqlAnsweredAsNotMadeAndHealthDegraded) {
  if (!TestDatabase::Available(Backend::PostgreSQL)) GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
  TestDatabase data(Backend::PostgreSQL);
  ServerProcess server(data.url(), "2024-03-15", {}, 2);
  data.Exec(kFixtureSql);
  data.db().Execute(
      "CREATE FUNCTION PLANNER_NO_SPACE() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION "
      "'could not extend file: No space left on device' USING ERRCODE = 'disk_full'; END $$ "
      "LANGUAGE plpgsql");
  data.db().Execute(
      "CREATE TRIGGER PLANNER_NO_SPACE BEFORE INSERT ON PLANOPER FOR EACH ROW EXECUTE FUNCTION "
      "PLANNER_NO_SPACE()");
  RawConnection c(server.port());
  ExpectNoSpaceThenRecovery(
      c, server.port(), [&] { data.db().Execute("DROP TRIGGER PLANNER_NO_SPACE ON PLANOPER"); },
      [&] { return server.Log(); });
  EXPECT_NE(server.Log().find("53100"), std::string::npos) << server.Log();
}

// Pinned to fewer CPUs than the machine has, a server without --threads sizes itself to
// the CPUs it may use, and its start line says so.
TEST(ThreadSizing, PinnedServerSizesToTheCpusItMayUse) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  cpu_set_t pinned;
  CPU_ZERO(&pinned);
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&pinned) < 2; ++cpu) {
    if (CPU_ISSET(cpu, &mine)) CPU_SET(cpu, &pinned);
  }
  const int n = CPU_COUNT(&pinned);
  if (online <= n) GTEST_SKIP() << "the machine has no more CPUs than the pin";
  Scratch s;
  TestDatabase data(Backend::SQLite);
  data.db();
  const fs::path port_file = s.dir / "port", log = s.dir / "server.log";
  const std::string url = data.url(), port_path = port_file.string(), log_path = log.string();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (sched_setaffinity(0, sizeof pinned, &pinned) != 0) _exit(126);
    const int fd = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    execl(PLANNER_SERVER_PATH, PLANNER_SERVER_PATH, "--db", url.c_str(), "--listen", "127.0.0.1:0",
          "--port-file", port_path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  bool ended = false;
  AwaitTrue([&] {
    std::ifstream f(port_file);
    uint16_t port = 0;
    if (f >> port) return true;
    ended = waitpid(pid, &status, WNOHANG) == pid;
    return ended;
  });
  if (!ended) {
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
  }
  const std::string text = Slurp(log);
  ASSERT_FALSE(ended) << "status " << status << ": " << text;
  const std::string count = std::to_string(n);
  EXPECT_NE(text.find(", " + count + " threads (the " + count + " of " + std::to_string(online) +
                      " CPUs it may use), "),
            std::string::npos)
      << text;
}
}  // namespace
}  // namespace server_test
