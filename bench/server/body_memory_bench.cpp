// The server's resident memory under clients that send request bodies and never finish
// them: 150 connections on loopback, each declaring an 8 MiB body and sending all of it
// but its last byte, the attack that took an unbounded server past a gigabyte. Run with
// the default bounds, then with the per-address bound raised to the total's, so that
// the total bound is what holds. Prints the server's resident memory before and under
// the attack, and how many requests were held and refused.
//   bench_server_body_memory
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr int kConnections = 150;
constexpr size_t kBody = 8 * 1024 * 1024;

using bench::Spawn;

long RssKib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

int Connect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    throw std::runtime_error("cannot connect");
  }
  return fd;
}

// Sends everything but the last byte; false when the server answered (refused) first.
bool SendAllButLast(int fd, const std::string& head, const std::string& chunk) {
  if (write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size())) return false;
  for (size_t sent = 0; sent < kBody - 1;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) == 1) return false;  // an answer (503) came
    const size_t n = std::min(chunk.size(), kBody - 1 - sent);
    const ssize_t w = write(fd, chunk.data(), n);
    if (w <= 0) return false;
    sent += static_cast<size_t>(w);
  }
  return true;
}

void Run(const char* what, const std::vector<std::string>& extra) {
  const fs::path dir = fs::temp_directory_path() / ("planner-bodymem-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string db = "sqlite:" + (dir / "bench.db").string();
  const fs::path port_file = dir / "port";
  std::vector<std::string> args = {
      PLANNER_SERVER_PATH, "--db",      db, "--create-db", "--listen", "127.0.0.1:0", "--port-file",
      port_file.string(),  "--threads", "4"};
  args.insert(args.end(), extra.begin(), extra.end());
  const pid_t server = Spawn(args, dir / "server.log");
  for (int i = 0; i < 3000 && !fs::exists(port_file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  uint16_t port = 0;
  std::ifstream(port_file) >> port;
  if (!port) throw std::runtime_error("planner-server did not start");
  const long before = RssKib(server);
  const std::string head =
      "POST /rpc/KDM05800.rdmPlanejEquip HTTP/1.1\r\nHost: x\r\n"
      "Content-Type: application/json\r\nContent-Length: " +
      std::to_string(kBody) + "\r\n\r\n";
  const std::string chunk(256 * 1024, ' ');
  std::vector<int> fds;
  int held = 0, refused = 0;
  long peak = 0;
  for (int i = 0; i < kConnections; ++i) {
    const int fd = Connect(port);
    fds.push_back(fd);
    (SendAllButLast(fd, head, chunk) ? held : refused)++;
    peak = std::max(peak, RssKib(server));
  }
  // The held bodies have all arrived but for a byte; let the server read what is sent.
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peak = std::max(peak, RssKib(server));
  }
  std::printf("%-34s rss before %6ld KiB, under attack %7ld KiB (%.1f MiB); held %d, refused %d\n",
              what, before, peak, static_cast<double>(peak) / 1024.0, held, refused);
  for (int fd : fds) close(fd);
  kill(server, SIGTERM);
  int status = 0;
  waitpid(server, &status, 0);
  fs::remove_all(dir);
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  Run("default bounds (256 MiB, 64 MiB)", {});
  Run("per-address bound 256 MiB", {"--client-memory-limit", "268435456"});
  return 0;
}
