#include "host/server_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/temp_dir.h"
#include "platform/core/exceptions.h"

namespace host {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// Whether something accepts TCP connections on 127.0.0.1:port.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in addr = Loopback(port);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// Whether another socket can bind 127.0.0.1:port (as a program picking that port would).
bool Bindable(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in addr = Loopback(port);
  const bool ok = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

class ServerProcessTest : public ::testing::Test {
 protected:
  ServerSettings Settings() const {
    ServerSettings s;
    s.executable = PLANNER_SERVER_EXE;
    s.db_url = "sqlite:" + (dir_.Path() / "t.db").string();
    s.today = "2024-03-15";
    s.work_dir = dir_.Path();
    return s;
  }
  TempDir dir_{"server-process-test-"};
};

// Stop closes the port, held meanwhile so that no other program takes it; Start again
// takes the same port over the same database; the destructor stops the child by its PID.
TEST_F(ServerProcessTest, StopsAndStartsAgainOnTheSamePort) {
  pid_t last = -1;
  {
    ServerProcess server(Settings());
    server.Start();
    const int port = server.Port();
    ASSERT_GT(port, 0);
    EXPECT_TRUE(server.Running());
    EXPECT_TRUE(Accepts(port));

    server.Stop();
    EXPECT_FALSE(server.Running());
    EXPECT_FALSE(Accepts(port));
    EXPECT_FALSE(Bindable(port));
    server.Stop();  // stopping a stopped server does nothing

    server.Start();
    EXPECT_EQ(server.Port(), port);
    EXPECT_TRUE(Accepts(port));
    last = server.Pid();
    EXPECT_THROW(server.Start(), platform::Exception);  // already running
  }
  EXPECT_FALSE(Alive(last));
}

// Binds 127.0.0.1:port as a listener would; -1 when it cannot.
int Hold(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  const sockaddr_in addr = Loopback(port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The port is one no bind to port 0 can take while the server is stopped, and a restart
// waits while another program holds it for a moment instead of failing.
TEST_F(ServerProcessTest, ARestartOutlivesABriefHolderOfItsPort) {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0, high = 0;
  ASSERT_TRUE(range >> low >> high);
  ServerProcess server(Settings());
  server.Start();
  const int port = server.Port();
  if (low > 2048) {
    EXPECT_LT(port, low);
  }
  server.Stop();

  const int held = Hold(port);
  ASSERT_GE(held, 0);
  // Let go once the restart has met the taken port (its failed try is in the log).
  std::thread release([&] {
    for (int i = 0; i < 2000; ++i) {
      std::ifstream log(server.LogPath());
      const std::string text((std::istreambuf_iterator<char>(log)), {});
      if (text.find("Address already in use") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(held);
  });
  server.Start();
  release.join();
  EXPECT_EQ(server.Port(), port);
  EXPECT_TRUE(Accepts(port));
}

// A server that cannot start is reported with what it said, not waited for.
TEST_F(ServerProcessTest, AFailedStartSaysWhy) {
  struct Case {
    const char* name;
    void (*change)(ServerSettings&);
    const char* says;
  };
  const Case cases[] = {
      {"no such program", [](ServerSettings& s) { s.executable = "/nonexistent/planner-server"; },
       "not found"},
      {"database it cannot open",
       [](ServerSettings& s) { s.db_url = "sqlite:/nonexistent/folder/t.db"; },
       "Cannot open database sqlite:/nonexistent/folder/t.db"},
      {"date it refuses", [](ServerSettings& s) { s.today = "2024-13-45"; },
       "--today wants a date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerSettings s = Settings();
    c.change(s);
    ServerProcess server(s);
    try {
      server.Start();
      ADD_FAILURE() << "started";
    } catch (const platform::Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_FALSE(server.Running());
  }
}

}  // namespace
}  // namespace host
