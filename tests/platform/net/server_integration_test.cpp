// The connection against a real planner-server on loopback, with a fresh SQLite
// database in a temporary folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/packet.h"
#include "platform/core/result_object.h"
#include "platform/core/version.h"
#include "platform/net/socket_connection.h"

// POSIX leaves the declaration of environ to the program; it is handed to posix_spawn so that the
// server inherits this test's environment.
extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One planner-server process that this test started; stopped by its PID.
class ServerProcess {
 public:
  // Returns only once the server has reported a port, so a constructed object can be connected to
  // at once. With port 0 the system picks a free port, and the real number comes back through the
  // port file; port_ == 0 means "not known yet".
  ServerProcess(const fs::path& dir, int port) {
    const fs::path port_file = dir / "port";
    // A restart in the same folder would otherwise read the number left by the previous process
    // before the new one has written its own.
    fs::remove(port_file);
    std::vector<std::string> args = {PLANNER_SERVER_PATH,
                                     "--db",
                                     "sqlite:" + (dir / "planner.db").string(),
                                     "--listen",
                                     "127.0.0.1:" + std::to_string(port),
                                     "--today",
                                     "2024-03-15",
                                     "--threads",
                                     "2",
                                     "--port-file",
                                     port_file.string(),
                                     "--create-db"};
    // These pointers lead into the strings of args, so args must stay alive and unchanged until
    // the spawn; the closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      throw Exception("cannot start planner-server");
    }
    // Bounded wait for the port file (the server writes it whole once listening).
    for (int i = 0; i < 200 && port_ == 0; ++i) {
      // The file is opened anew each round because it may not exist yet. 200 rounds of 50 ms give
      // the server about 10 seconds.
      std::ifstream f(port_file);
      if (!(f >> port_)) {
        port_ = 0;
        std::this_thread::sleep_for(50ms);
      }
    }
    if (port_ == 0) {
      // A constructor that throws gets no destructor call, so the child has to be stopped here or
      // it would outlive the test.
      Stop();
      throw Exception("planner-server did not start listening");
    }
  }
  ~ServerProcess() { Stop(); }

  int Port() const { return port_; }

  void Stop() {
    // Makes a second call harmless, as when a test stops the server and the destructor runs later.
    // It also keeps kill from getting PID 0, which would signal the whole process group.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // SIGTERM gets about 5 seconds (200 times 25 ms) before SIGKILL. Either way waitpid collects
    // the child, so no zombie is left.
    for (int i = 0; i < 200; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        return;
      }
      std::this_thread::sleep_for(25ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

class RealServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process ID and test name together keep test programs running at the same time out of each
    // other's database.
    dir_ = fs::temp_directory_path() /
           ("planner-net-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    server_ = std::make_unique<ServerProcess>(dir_, 0);
  }
  void TearDown() override {
    // The server must be gone before its database folder is deleted; errors in the deletion are
    // ignored so that cleanup cannot fail a test.
    server_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The address is supplied only inside BeforeConnect, when the server's port is looked up. The
  // handler keeps references to the fixture and to net, so both must outlive its use.
  void Open(TSocketConnection& net, const std::string& name = "KDM05800.rdmPlanejEquip") {
    net.SetServerName(name);
    net.BeforeConnect.Bind([this, &net](TObject*) {
      net.SetHost("127.0.0.1");
      net.SetPort(server_->Port());
    });
    net.SetConnected(true);
  }

  // Callers pass a temporary envelope, so they copy the packet or finish with it in the same
  // expression.
  static const DataPacket& Data(const Variant& envelope) {
    const Variant* status = FindMember(envelope, "status");
    if (!status || *status != Variant("ok")) throw Exception("result not ok");
    return FindMember(envelope, "data")->AsDataPacket();
  }

  fs::path dir_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(RealServer, CallsReturnTheServicePackets) {
  TSocketConnection net(nullptr);
  Open(net);
  const DataPacket today = Data(net.AppServer().Call("GetDataAtual"));
  ASSERT_EQ(today.rows.size(), 1u);
  // The values follow from the --today 2024-03-15 argument, not from the clock; month and year
  // arrive as text, the month with its leading zero.
  EXPECT_EQ(today.rows[0][0], Variant("03"));
  EXPECT_EQ(today.rows[0][1], Variant("2024"));
  EXPECT_EQ(today.rows[0][2], Variant(EncodeDate(2024, 3, 15)));

  // A date-time argument: March 2024 has 21 weekdays and the new database no holidays.
  const DataPacket days =
      Data(net.AppServer().Call("GetDiasUteis", {Variant(EncodeDate(2024, 3, 1))}));
  EXPECT_EQ(days.rows.size(), 21u);
  // The connection check and both calls shared one transport.
  EXPECT_EQ(net.TransportOpenCount(), 1);
}

TEST_F(RealServer, EachEndNamesItsVersionAndProtocol) {
  TSocketConnection net(nullptr);
  Open(net);
  EXPECT_EQ(net.ServerIdentity(), ProgramIdentity("planner-server"));
  EXPECT_EQ(ProtocolOfIdentity(net.ServerIdentity()), kWireProtocolVersion);
  net.SetConnected(false);
  EXPECT_EQ(net.ServerIdentity(), "");
}

TEST_F(RealServer, CallsThatCannotBeMadeRaiseServerErrorsOnTheSameConnection) {
  TSocketConnection net(nullptr);
  Open(net);
  EXPECT_THROW(net.AppServer().Call("NoSuchMethod"), EServerError);
  EXPECT_THROW(net.AppServer().Call("GetDiasUteis", {}), EServerError);
  EXPECT_EQ(Data(net.AppServer().Call("GetDataAtual")).rows.size(), 1u);
  // Neither the unknown method nor the missing argument cost the transport: the server answered
  // both.
  EXPECT_EQ(net.TransportOpenCount(), 1);
}

TEST_F(RealServer, ServerThatDoesNotHostTheNameIsRefusedAtConnect) {
  TSocketConnection net(nullptr);
  try {
    Open(net, "KDM05800.rdmOutra");
    FAIL() << "connected";
  } catch (const ESocketError& e) {
    EXPECT_NE(e.Message().find("não oferece o serviço de planejamento"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(net.Connected());
}

TEST_F(RealServer, ServerRestartedOnTheSamePortIsReachedAgain) {
  TSocketConnection net(nullptr);
  Open(net);
  ASSERT_EQ(Data(net.AppServer().Call("GetDataAtual")).rows.size(), 1u);
  // Read now because the object holding it is about to be replaced.
  const int port = server_->Port();
  // An explicit stop is needed: the assignment below builds the new process before it destroys the
  // old object, and the port must be free by then.
  server_->Stop();
  EXPECT_THROW(net.AppServer().Call("GetDataAtual"), ESocketError);
  server_ = std::make_unique<ServerProcess>(dir_, port);
  EXPECT_EQ(Data(net.AppServer().Call("GetDataAtual")).rows.size(), 1u);
  // A failed call loses only the transport; the component stays connected and opens a new one for
  // the next call.
  EXPECT_TRUE(net.Connected());
}

}  // namespace
}  // namespace platform
