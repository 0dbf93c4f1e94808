// PostgreSQL failing the service in the middle of a call: a COMMIT whose answer is lost,
// an instance frozen with its transaction open, a backend that stops answering. Each
// call answers as the database decided, or within a bound the service sets itself.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "commit_cutter.h"
#include "plan_fixture.h"

namespace server_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* kMonth = "2024-03-01";

json Insert(const json& row) { return {{"op", "insert"}, {"row", row}}; }
json Changes(const json& changes) {
  return json::array({{{"fields", PlanFields()}, {"changes", changes}}});
}
// The result envelope, or the error object.
json Answer(const json& r) { return r.contains("result") ? r["result"] : r["error"]; }

uint16_t PortOf(const std::string& url) {
  const size_t host = url.find("@127.0.0.1:");
  return static_cast<uint16_t>(std::stoi(url.substr(host + 11)));
}

// A process stopped with SIGSTOP for the life of this object (the backends run as
// another user; the tests run as root or as that user).
class Stopped {
 public:
  explicit Stopped(pid_t pid) : pid_(pid) {
    if (kill(pid_, SIGSTOP) != 0) throw std::runtime_error("cannot stop " + std::to_string(pid));
    // Until the kernel says so.
    for (int i = 0; i < 1000 && State() != 'T'; ++i) std::this_thread::sleep_for(1ms);
  }
  ~Stopped() { kill(pid_, SIGCONT); }
  Stopped(const Stopped&) = delete;
  Stopped& operator=(const Stopped&) = delete;

 private:
  char State() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
  }
  pid_t pid_;
};

class StuckDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestDatabase::Available(Backend::PostgreSQL))
      GTEST_SKIP() << "PLANNER_TEST_PG_URL not set";
    data_ = std::make_unique<TestDatabase>(Backend::PostgreSQL);
  }
  // The URL for a server whose connections are known by `app`.
  std::string Named(const std::string& url, const std::string& app) const {
    return url + "&application_name=" + app + "_" + std::to_string(getpid());
  }
  std::string App(const std::string& app) const { return app + "_" + std::to_string(getpid()); }
  std::string Count(const std::string& sql) { return data_->Scalar(sql); }
  // Until a backend of `app` waits for a lock; at most 20 s.
  bool AwaitLockWait(const std::string& app) {
    for (const auto until = Clock::now() + 20s; Clock::now() < until;) {
      if (Count("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                "WHERE NOT l.granted AND a.application_name = '" +
                App(app) + "'") != "0") {
        return true;
      }
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  std::string StoredP113() {
    return Count(
        "SELECT COUNT(*) FROM PLANOPER WHERE CDOPERADOR = 'O1' AND CDPROCESSO = 'P113' AND "
        "DTPLAMESEQUIPE = '2024-03-01'");
  }

  std::unique_ptr<TestDatabase> data_;
};

// The connection lost during a SetPlanOper's COMMIT, before or after the database
// committed, and with or without a way left to ask it: the answer says what is stored.
TEST_F(StuckDatabase, LostCommitAnsweredAsTheDatabaseDecided) {
  struct Case {
    const char* name;
    CommitCutter::Cut cut;
    int code;  // 0: the call's success
    const char* stored;
  } cases[] = {
      {"committed, answer lost", CommitCutter::Cut::AfterTheDatabase, 0, "1"},
      {"never committed", CommitCutter::Cut::BeforeTheDatabase, -32000, "0"},
      {"committed, nobody left to ask", CommitCutter::Cut::AfterTheDatabaseAndNoneAfter, -32001,
       "1"},
  };
  const uint16_t pg_port = PortOf(data_->url());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CommitCutter cutter(pg_port, k.cut);
    ServerProcess server(cutter.Through(data_->url()), "2024-03-15", {"--busy-timeout-ms", "2000"},
                         1);
    if (Count("SELECT COUNT(*) FROM OPERADOR") == "0") data_->Exec(kFixtureSql);
    data_->Exec("DELETE FROM PLANOPER WHERE CDPROCESSO = 'P113' AND DTPLAMESEQUIPE = '2024-03-01'");
    cutter.Arm();
    RawConnection c(server.port());
    const json a = Answer(
        c.Call("SetPlanOper",
               Changes(json::array({Insert(PlanRow("010103", "O1", "P113", 5, "T1", kMonth))}))));
    EXPECT_TRUE(cutter.HasCut());
    if (k.code == 0) {
      EXPECT_EQ(a["status"], "ok") << a.dump() << server.Log();
    } else {
      EXPECT_EQ(a["code"], k.code) << a.dump() << server.Log();
      EXPECT_EQ(a["message"].get<std::string>().find(k.code == -32000 ? "perdida" : "Atualize") ==
                    std::string::npos,
                false)
          << a.dump();
    }
    EXPECT_EQ(StoredP113(), k.stored);
  }
}

// An instance frozen (SIGSTOP) inside a save, holding the operator's lock and a plan
// row: its session ends once it has been idle in its transaction for the configured
// bound, and another instance's save of that operator, waiting meanwhile, succeeds.
TEST_F(StuckDatabase, FrozenInstanceReleasesItsLocksInTime) {
  ServerProcess frozen(Named(data_->url(), "frozen"), "2024-03-15", {"--lock-release-ms", "2000"},
                       2);
  ServerProcess other(data_->url(), "2024-03-15", {"--busy-timeout-ms", "20000"}, 2);
  data_->Exec(kFixtureSql);
  // Holds the plan row the frozen instance's save changes, so it waits there with the
  // operator locked.
  auto holder = platform::Database::Open(data_->url());
  holder->Begin();
  holder->Execute(
      "SELECT 1 FROM PLANOPER WHERE CDOPERADOR = 'O1' AND DTPLAMESEQUIPE = '2024-03-01' AND "
      "CDPROCESSO = 'P112' FOR UPDATE");
  auto frozen_call = std::async(std::launch::async, [&] {
    RawConnection c(frozen.port(), 60s);
    return Answer(c.Call(
        "SetPlanOper",
        Changes(json::array({{{"op", "update"},
                              {"old", PlanRow("010102", "O1", "P112", 30, "T1", kMonth)},
                              {"row", PlanRow("010102", "O1", "P112", 35, "T1", kMonth)}}}))));
  });
  ASSERT_TRUE(AwaitLockWait("frozen"));
  json saved;
  std::chrono::milliseconds took{};
  {
    Stopped stop(frozen.pid());
    holder->Rollback();  // its update goes through; the instance never sends the next
    const auto start = Clock::now();
    RawConnection c(other.port(), 60s);
    saved = Answer(
        c.Call("SetPlanOper",
               Changes(json::array({Insert(PlanRow("010103", "O1", "P113", 5, "T1", kMonth))}))));
    took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  }
  RecordProperty("frozen_instance_locks_released_ms", static_cast<int>(took.count()));
  EXPECT_EQ(saved["status"], "ok") << saved.dump() << other.Log();
  EXPECT_LT(took, 10s);
  // Resumed, the frozen instance learns its connection is gone: nothing of it stored.
  const json lost = frozen_call.get();
  EXPECT_EQ(lost["code"], -32000) << lost.dump();
  EXPECT_EQ(Count("SELECT VRPERCTEMPOEST FROM PLANOPER WHERE CDOPERADOR = 'O1' AND "
                  "DTPLAMESEQUIPE = '2024-03-01' AND CDPROCESSO = 'P112'"),
            "30");
  EXPECT_EQ(StoredP113(), "1");
}

// The backend stopped (SIGSTOP) while the service waits for it: the service stops
// waiting a second past the statement time-out, cancels, and when the cancel is not
// answered either, drops the connection and says it was lost; once the backend runs
// again, the service is whole.
TEST_F(StuckDatabase, HungBackendAnsweredAsLostInTime) {
  ServerProcess server(Named(data_->url(), "hung"), "2024-03-15",
                       {"--statement-timeout-ms", "1000"}, 1);
  data_->Exec(kFixtureSql);
  RawConnection c(server.port(), 30s);
  auto read = [&c](int id) { return c.Call("GetPlanOper", json::array({"O1", Iso(kMonth)}), id); };
  ASSERT_EQ(read(1)["result"]["status"], "ok");
  std::vector<std::unique_ptr<Stopped>> stopped;
  data_->db().Query(
      "SELECT pid FROM pg_stat_activity WHERE application_name = '" + App("hung") + "'", {},
      [&](const platform::SqlRow& r) {
        stopped.push_back(std::make_unique<Stopped>(static_cast<pid_t>(r.Integer(0))));
      });
  ASSERT_FALSE(stopped.empty());
  const auto start = Clock::now();
  json lost;
  try {
    lost = read(2);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "no answer while the backend was stopped: " << e.what();
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  stopped.clear();
  RecordProperty("hung_backend_answer_ms", static_cast<int>(took.count()));
  ASSERT_TRUE(lost.contains("error")) << lost.dump();
  EXPECT_EQ(lost["error"]["code"], -32000);
  EXPECT_NE(lost["error"]["message"].get<std::string>().find("perdida"), std::string::npos);
  EXPECT_LT(took, 8s);
  EXPECT_EQ(read(3)["result"]["status"], "ok") << server.Log();
}

// Whether some connection to the server on `port` holds bytes its reader has not taken
// (/proc/net/tcp's rx_queue, on the server's side): a statement sent to a stopped backend.
bool UnreadOnPort(uint16_t port) {
  char local[16];
  std::snprintf(local, sizeof local, ":%04X", port);
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream f(table);
    std::string line;
    std::getline(f, line);  // the heading
    while (std::getline(f, line)) {
      std::istringstream words(line);
      std::string slot, from, to, state, queues;
      words >> slot >> from >> to >> state >> queues;
      if (from.size() < 5 || from.substr(from.size() - 5) != local) continue;
      const size_t colon = queues.find(':');
      if (colon != std::string::npos && std::stoul(queues.substr(colon + 1), nullptr, 16) > 0) {
        return true;
      }
    }
  }
  return false;
}

// A call waiting at a worker for a stopped backend holds up no other connection of the
// same loop (the server has one): another's call is answered while the first still waits.
TEST_F(StuckDatabase, HungBackendHoldsUpNoOtherConnection) {
  ServerProcess server(Named(data_->url(), "holdup"), "2024-03-15",
                       {"--statement-timeout-ms", "10000"}, 1);
  data_->Exec(kFixtureSql);
  RawConnection hung(server.port(), 30s), other(server.port(), 30s);
  ASSERT_EQ(hung.Call("GetPlanOper", json::array({"O1", Iso(kMonth)}), 1)["result"]["status"],
            "ok");
  std::vector<std::unique_ptr<Stopped>> stopped;
  data_->db().Query(
      "SELECT pid FROM pg_stat_activity WHERE application_name = '" + App("holdup") + "'", {},
      [&](const platform::SqlRow& r) {
        stopped.push_back(std::make_unique<Stopped>(static_cast<pid_t>(r.Integer(0))));
      });
  ASSERT_FALSE(stopped.empty());
  auto waiting = std::async(std::launch::async, [&] {
    return hung.Call("GetPlanOper", json::array({"O1", Iso(kMonth)}), 2);
  });
  // Until the read has reached the stopped backend.
  const uint16_t pg_port = PortOf(data_->url());
  for (const auto until = Clock::now() + 20s; Clock::now() < until && !UnreadOnPort(pg_port);) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(UnreadOnPort(pg_port));
  for (int id = 10; id < 13; ++id) {
    EXPECT_EQ(other.Call("rpc.ping", json::array(), id)["result"]["status"], "ok");
  }
  EXPECT_EQ(waiting.wait_for(0s), std::future_status::timeout) << "the read did not wait";
  stopped.clear();
  EXPECT_TRUE(Answer(waiting.get()).is_object());
}

}  // namespace
}  // namespace server_test
