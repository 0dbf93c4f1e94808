// The real `planner` program in the hands of a planner: its window on a throwaway X
// server with a window manager, driven only by X key events (xdotool), against a real
// planner-server on loopback. What the window shows is read back from the program's
// probe file (PLANNER_PROBE), what was stored from the service's database; every wait
// polls for a state with a deadline.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/mko/host_config.h"
#include "host/scenario.h"
#include "host/scenario_runner.h"
#include "host/temp_dir.h"
#include "platform/sql/database.h"
#include "platform/sql/sql_row.h"

namespace host {
namespace {

using namespace std::chrono_literals;

// Two operators of team 12; Ana holds 60 % of Corte, so 40 % are free.
constexpr const char* kTeam = R"scn(service today=2024-03-15
sql "INSERT INTO EQUIPETRAB VALUES ('0000000012','Montagem')"
sql "INSERT INTO PROCESSO VALUES ('P1','01','Produção',1)"
sql "INSERT INTO PROCESSO VALUES ('P11','0101','Usinagem',2)"
sql "INSERT INTO PROCESSO VALUES ('P111','010101','Corte',3)"
sql "INSERT INTO PROCESSO VALUES ('P112','010102','Dobra',3)"
sql "INSERT INTO PROCESSO VALUES ('P113','010103','Pintura',3)"
sql "INSERT INTO OPERADOR VALUES ('OP1','Ana','0000000012',8)"
sql "INSERT INTO OPERADOR VALUES ('OP2','Bruno','0000000012',8)"
sql "INSERT INTO PLANOPER VALUES ('OP1','2024-03-01','P111','0000000012',60)"
)scn";

constexpr auto kDeadline = 30s;

// Starts `argv` with `env` ("NAME=value") over this process's environment, its standard
// output on `out` and its errors on `err`; `keep_fd` stays open in it. Everything the
// child needs is made before the fork: after it, this process's other threads may hold
// the allocator's lock.
pid_t Spawn(std::vector<std::string> argv, const std::vector<std::string>& env, int out, int err,
            int keep_fd = -1) {
  std::vector<std::string> environment = env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& mine : env) replaced |= std::string_view(mine).starts_with(name);
    if (!replaced) environment.emplace_back(entry);
  }
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(out, 1);
    dup2(err, 2);
    if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// A child process stopped by its PID when the test ends (and by the kernel when the
// test dies first).
class Child {
 public:
  // Starts `argv` as Spawn does; its output goes to `log`.
  Child(std::vector<std::string> argv, const std::vector<std::string>& env,
        const std::filesystem::path& log, int keep_fd = -1) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    pid_ = Spawn(std::move(argv), env, out, out, keep_fd);
    if (out >= 0) close(out);
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50 && !Exited(); ++i) std::this_thread::sleep_for(100ms);
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // True once the child has ended (its status is then kept).
  bool Exited() {
    if (status_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_.has_value();
  }
  std::optional<int> Status() const { return status_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Polls `done` until it holds or the deadline passes.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds deadline = kDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class XWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(XVFB_EXE).empty() || std::string(OPENBOX_EXE).empty() ||
        std::string(XDOTOOL_EXE).empty()) {
      GTEST_SKIP() << "needs Xvfb, openbox and xdotool (scripts/install-deps installs them)";
    }
    StartDisplay();
    StartService();
    StartPlanner();
  }
  void TearDown() override {
    if (HasFailure() && !temp_.Path().empty()) {
      std::cerr << "probe:\n"
                << ReadFile(Probe()) << "planner's output:\n"
                << ReadFile(temp_.Path() / "planner.log");
    }
  }

  // Xvfb on a display it picks itself (no race for a free one), then the window
  // manager, ready once it names an active window.
  void StartDisplay() {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    xvfb_ = std::make_unique<Child>(
        std::vector<std::string>{XVFB_EXE, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp"},
        std::vector<std::string>{}, temp_.Path() / "xvfb.log", fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 30'000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << ReadFile(temp_.Path() / "xvfb.log");
    display_ = "DISPLAY=:" + number;
    wm_ = std::make_unique<Child>(std::vector<std::string>{OPENBOX_EXE, "--sm-disable"},
                                  std::vector<std::string>{display_}, temp_.Path() / "wm.log");
  }

  void StartService() {
    RunnerOptions options;
    options.server_executable = PLANNER_SERVER_EXE;
    options.package_path = {PLANNER_PACKAGE_DIR};
    runner_ = std::make_unique<ScenarioRunner>(std::move(options), framework::HostConfig());
    std::ostringstream report;
    ASSERT_TRUE(runner_->Run(ParseScenario(kTeam), report)) << report.str();
    const framework::HostConfig& config = framework::CurrentHostConfig();
    std::ofstream ini(temp_.Path() / "planner.ini");
    ini << "[server]\nhost=127.0.0.1\nport=" << runner_->ServerPort()
        << "\n[database]\nurl=" << config.DatabaseUrl() << "\n";
  }

  // The program, as a planner starts it, its main window then active.
  void StartPlanner() {
    planner_ = std::make_unique<Child>(
        std::vector<std::string>{PLANNER_EXE},
        std::vector<std::string>{display_, "QT_QPA_PLATFORM=xcb",
                                 "PLANNER_CONFIG=" + (temp_.Path() / "planner.ini").string(),
                                 "PLANNER_PACKAGE_PATH=" + std::string(PLANNER_PACKAGE_DIR),
                                 "PLANNER_PROBE=" + Probe().string()},
        temp_.Path() / "planner.log");
    std::string window;
    ASSERT_TRUE(WaitFor([&] {
      window = XDoTool({"search", "--onlyvisible", "--pid", std::to_string(planner_->Pid()),
                        "--name", "^Planejador$"});
      return !window.empty();
    })) << "no main window";
    window = window.substr(0, window.find('\n'));
    ASSERT_TRUE(WaitFor([&] {
      if (XDoTool({"getactivewindow"}) == window + "\n") return true;
      XDoTool({"windowactivate", window});
      return false;
    })) << "the main window never became active";
    ASSERT_TRUE(Shows("window", "Planejador"));
  }

  std::filesystem::path Probe() const { return temp_.Path() / "probe.txt"; }

  // Runs xdotool on the display; its standard output.
  std::string XDoTool(std::vector<std::string> args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    args.insert(args.begin(), XDOTOOL_EXE);
    const pid_t pid = Spawn(std::move(args), {display_}, fds[1], null);
    close(fds[1]);
    close(null);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return out;
  }
  // Keys as a planner types them, in xdotool's names ("ctrl+Tab", "Return").
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"key", "--delay", "30"};
    args.insert(args.end(), keys.begin(), keys.end());
    XDoTool(args);
  }
  void Type(const std::string& text) { XDoTool({"type", "--delay", "30", text}); }

  // Whether the probe comes to hold `key: value` before the deadline.
  ::testing::AssertionResult Shows(const std::string& key, const std::string& value) {
    const std::string line = key + ": " + value + "\n";
    if (WaitFor([&] { return ("\n" + ReadFile(Probe())).find("\n" + line) != std::string::npos; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "never shown: " << line << "shown:\n"
                                         << ReadFile(Probe());
  }
  // Whether no line of `key` is left in the probe before the deadline.
  ::testing::AssertionResult ShowsNo(const std::string& key) {
    const std::string start = "\n" + key + ": ";
    if (WaitFor([&] { return ("\n" + ReadFile(Probe())).find(start) == std::string::npos; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still shown: " << key << "\n" << ReadFile(Probe());
  }

  // The service's stored percentage of `process` for Ana in March, "" when none.
  std::string Stored(const std::string& process) {
    std::string found;
    runner_->ServiceDb()->Query(
        "SELECT CAST(VRPERCTEMPOEST AS INTEGER) FROM PLANOPER WHERE CDOPERADOR = 'OP1' AND "
        "CDPROCESSO = '" +
            process + "'",
        {}, [&](const platform::SqlRow& row) { found = row.Text(0); });
    return found;
  }

  // The screen open from the menu, team 12 typed and Enter: the operator list has the
  // focus, the team loaded; Down and Up move between operators, and Ctrl+Tab leaves the
  // list for Ana's plan.
  void OpenTeamPlan() {
    Keys({"alt+p", "Return"});
    ASSERT_TRUE(Shows("subwindow", "Planejamento de Equipe"));
    ASSERT_TRUE(Shows("focus", "edtCdEquip"));
    Type("12");
    Keys({"Return"});
    ASSERT_TRUE(Shows("focus", "dbgTempPlanOper"));
    ASSERT_TRUE(Shows("cell", "Ana"));
    Keys({"Down"});
    ASSERT_TRUE(Shows("cell", "Bruno"));
    Keys({"Up"});
    ASSERT_TRUE(Shows("cell", "Ana"));
    Keys({"ctrl+Tab"});
    ASSERT_TRUE(Shows("focus", "dbgPlanOper"));
  }
  // Insert, the process, Tab, the percentage, Enter: a line by keyboard alone.
  void PlanLine(const std::string& process_code, const std::string& percent) {
    Keys({"Insert"});
    Type(process_code);
    Keys({"Tab"});
    Type(percent);
    Keys({"Return"});
  }

  TempDir temp_{"planner-x-test-"};
  std::string display_;
  std::unique_ptr<Child> xvfb_;
  std::unique_ptr<Child> wm_;
  std::unique_ptr<ScenarioRunner> runner_;
  std::unique_ptr<Child> planner_;
};

TEST_F(XWindowTest, ALinePlannedByKeyboardIsStoredAndDeletedOnTheService) {
  ASSERT_NO_FATAL_FAILURE(OpenTeamPlan());
  PlanLine("010102", "30");
  EXPECT_TRUE(WaitFor([&] { return Stored("P112") == "30"; })) << Stored("P112");
  ASSERT_TRUE(Shows("focus", "dbgPlanOper"));

  // Deleted from its row (the plan reloaded on Corte, Dobra below it): the question
  // comes with "Não" marked, Tab reaches "Sim".
  Keys({"Down", "ctrl+Delete"});
  ASSERT_TRUE(Shows("message", "Excluir o registro?"));
  Keys({"Tab", "space"});
  ASSERT_TRUE(ShowsNo("message"));
  EXPECT_TRUE(WaitFor([&] { return Stored("P112").empty(); })) << Stored("P112");
  EXPECT_EQ(Stored("P111"), "60");

  // The other page, and back.
  ASSERT_TRUE(Shows("tab", "Planejamento por Operador"));
  Keys({"ctrl+Next"});
  EXPECT_TRUE(Shows("tab", "Planejamento por Equipe"));
  Keys({"ctrl+Prior"});
  EXPECT_TRUE(Shows("tab", "Planejamento por Operador"));
}

// Over the budget: the message box says why in Portuguese and nothing is stored; the
// line stays, and quitting with it pending is refused the same way until it is
// cancelled.
TEST_F(XWindowTest, ARefusalIsShownInPortugueseAndKeepsThePendingLine) {
  const std::string refusal =
      "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem";
  ASSERT_NO_FATAL_FAILURE(OpenTeamPlan());
  PlanLine("010103", "50");
  ASSERT_TRUE(Shows("message", refusal));
  Keys({"Return"});
  ASSERT_TRUE(ShowsNo("message"));
  EXPECT_EQ(Stored("P113"), "");

  Keys({"alt+a", "r"});
  ASSERT_TRUE(Shows("message", refusal));
  Keys({"Return"});
  ASSERT_TRUE(ShowsNo("message"));
  EXPECT_FALSE(planner_->Exited());

  Keys({"Escape", "alt+a", "r"});
  ASSERT_TRUE(WaitFor([&] { return planner_->Exited(); })) << "the program did not end";
  EXPECT_TRUE(WIFEXITED(*planner_->Status()) && WEXITSTATUS(*planner_->Status()) == 0);
  EXPECT_EQ(Stored("P113"), "");
}

}  // namespace
}  // namespace host
