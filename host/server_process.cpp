/*
 * Runs planner-server as a child process on the loopback address and keeps its port the same
 * across restarts. Start calls SpawnAndWait in a loop, which forks through Spawn and then polls
 * for either the port file or the child's exit. Stop ends the child and binds a placeholder socket
 * to the freed port; the next start lets go of it only once the server reports that it is
 * listening. The child's output is appended to one log, and the offset noted at each spawn limits
 * error messages to the current run.
 */
#include "host/server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/exceptions.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for `pid` up to `timeout`, calling `meanwhile` at each look; true when it has
// exited (and was reaped).
bool WaitExit(
    pid_t pid, std::chrono::milliseconds timeout, const std::function<void()>& meanwhile = [] {}) {
  // The deadline is tested after waitpid, so even a zero timeout gets one look at the child.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    meanwhile();
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return true;  // not our child any more
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A port below the kernel's ephemeral range, chosen at random, where binds to port 0
// never land; 0 (the server picks) when the range cannot be read or leaves no room.
int PortBelowEphemeralRange() {
  std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0, high = 0;
  // With a range starting at 32768 the choice falls in 12768..32767; with 2049 the floor of 1024
  // applies, giving 1024..2048.
  if (!(in >> low >> high) || low <= 2048) return 0;
  static std::mt19937 random(std::random_device{}());
  const int first = std::max(1024, low - 20'000);
  return std::uniform_int_distribution<int>(first, low - 1)(random);
}

constexpr int kPortChoices = 20;

}  // namespace

ServerProcess::ServerProcess(ServerSettings settings) : settings_(std::move(settings)) {}

ServerProcess::~ServerProcess() {
  // Stop comes first because it may take the port hold that ReleasePort then closes.
  Stop();
  ReleasePort();
}

// Does nothing when no port is known or the hold is already taken, so Stop can call it at every
// poll. The socket is bound but never listens: Linux lets another SO_REUSEADDR socket bind the
// same port only while neither is listening.
void ServerProcess::HoldPort() noexcept {
  if (port_ <= 0 || port_hold_ >= 0) return;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  // Taken by another program already: the next start waits for it.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return;
  }
  port_hold_ = fd;
}

void ServerProcess::ReleasePort() noexcept {
  if (port_hold_ >= 0) ::close(port_hold_);
  port_hold_ = -1;
}

pid_t ServerProcess::Spawn(const std::filesystem::path& port_file) {
  // Everything the child needs is prepared before fork: after it, the child only
  // makes async-signal-safe calls.
  const std::string listen = "127.0.0.1:" + std::to_string(port_);
  std::vector<std::string> args{settings_.executable.string(),
                                "--db",
                                settings_.db_url,
                                "--listen",
                                listen,
                                "--port-file",
                                port_file.string(),
                                "--threads",
                                "2"};
  // The scripted host serves a scratch database of its own.
  args.push_back("--create-db");
  if (settings_.today) {
    args.push_back("--today");
    args.push_back(*settings_.today);
  }
  if (!settings_.tls_certificate.empty()) {
    args.insert(args.end(), {"--tls-certificate", settings_.tls_certificate.string(), "--tls-key",
                             settings_.tls_key.string()});
  }
  // These pointers lead into the strings of args, so args must not change from here until execv.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const int log_fd = ::open(LogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log_fd < 0) {
    throw platform::Exception("Cannot write the server log " + LogPath().string() + ": " +
                              std::strerror(errno));
  }
  // LogTail reads from this offset, so an earlier run's "Address already in use" cannot be
  // mistaken for this one's.
  const off_t end = ::lseek(log_fd, 0, SEEK_END);
  log_start_ = end > 0 ? static_cast<size_t>(end) : 0;
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before the prctl call would send no signal, so the child checks for that
    // itself.
    if (getppid() != parent) _exit(127);
    if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
    // Descriptors made by dup2 do not inherit close-on-exec, so these survive execv while log_fd
    // itself is closed by it.
    dup2(log_fd, STDOUT_FILENO);
    dup2(log_fd, STDERR_FILENO);
    execv(argv[0], argv.data());
    static const char kFailed[] = "planner-script: cannot run planner-server\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kFailed, sizeof kFailed - 1);
    _exit(127);
  }
  // Saved at once, since the close calls below may overwrite errno.
  const int fork_errno = errno;
  ::close(log_fd);
  if (null_fd >= 0) ::close(null_fd);
  if (pid < 0) {
    throw platform::Exception(std::string("Cannot start planner-server: ") +
                              std::strerror(fork_errno));
  }
  return pid;
}

// An absent, empty or out-of-range file gives nullopt, which the polling loop takes as not
// listening yet.
std::optional<int> ServerProcess::ReadPortFile(const std::filesystem::path& port_file) const {
  std::ifstream in(port_file);
  int port = 0;
  if (in >> port && port > 0 && port <= 65535) return port;
  return std::nullopt;
}

void ServerProcess::Start() {
  if (Running()) throw platform::Exception("planner-server is already running");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(settings_.executable, ec)) {
    throw platform::Exception("planner-server not found at " + settings_.executable.string());
  }
  const std::filesystem::path port_file = settings_.work_dir / "server.port";
  const auto deadline = Clock::now() + settings_.start_timeout;
  const bool first = port_ == 0;
  // All attempts share one deadline. On a first start, attempts 0 to 19 draw random ports and
  // later ones pass 0, whose real number comes back through the port file.
  for (int attempt = 0;; ++attempt) {
    // A first start tries other ports; a later one waits for its own to be free again.
    if (first) port_ = attempt < kPortChoices ? PortBelowEphemeralRange() : 0;
    if (SpawnAndWait(port_file, deadline) == Outcome::kListening) return;
    if (Clock::now() >= deadline) {
      throw platform::Exception("planner-server found its port taken:\n" + LogTail());
    }
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ServerProcess::Outcome ServerProcess::SpawnAndWait(const std::filesystem::path& port_file,
                                                   Clock::time_point deadline) {
  std::error_code ec;
  // A file left by the previous run would otherwise be read at once as this server's port.
  std::filesystem::remove(port_file, ec);
  pid_ = Spawn(port_file);
  for (;;) {
    if (std::optional<int> port = ReadPortFile(port_file)) {
      port_ = *port;
      ReleasePort();
      return Outcome::kListening;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is reaped and its PID may be reused, so Stop must no longer signal it.
      pid_ = -1;
      const std::string tail = LogTail();
      // Only a normal exit with this text in the log lets Start try again; any other early end
      // throws.
      if (WIFEXITED(status) && tail.find("Address already in use") != std::string::npos) {
        return Outcome::kPortTaken;
      }
      std::ostringstream why;
      if (WIFEXITED(status)) {
        why << "exited with status " << WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        why << "was killed by signal " << WTERMSIG(status);
      } else {
        why << "stopped";
      }
      throw platform::Exception("planner-server " + why.str() + " before listening:\n" + tail);
    }
    if (Clock::now() >= deadline) {
      Stop();
      throw platform::Exception("planner-server did not start listening in time:\n" + LogTail());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ServerProcess::Stop() noexcept {
  if (pid_ <= 0) return;
  const pid_t pid = pid_;
  // Cleared before the waits, so a second Stop returns at once.
  pid_ = -1;
  kill(pid, SIGTERM);
  // The port is held as soon as the server lets it go: it closes its listener first.
  const auto hold = [this] { HoldPort(); };
  // Allows ten seconds after SIGTERM and ten more after SIGKILL.
  if (!WaitExit(pid, std::chrono::seconds(10), hold)) {
    kill(pid, SIGKILL);
    WaitExit(pid, std::chrono::seconds(10), hold);
  }
  // The server may have let go of the port between the last poll's attempt and its exit, so one
  // more try is made.
  HoldPort();
}

std::string ServerProcess::LogTail(size_t max_bytes) const {
  std::ifstream in(LogPath(), std::ios::binary);
  if (!in) return "(no server log)";
  std::ostringstream all;
  all << in.rdbuf();
  std::string text = all.str().substr(std::min(log_start_, all.str().size()));
  if (text.size() <= max_bytes) return text;
  // Keeps the start of the first line as well as the end. With max_bytes 1000 and a first newline
  // at 60, the result is 60 bytes, the ellipsis and the last 940; without a newline, the head is
  // 250 bytes.
  const size_t first = std::min(text.find('\n'), max_bytes / 4);
  return text.substr(0, first) + "\n..." + text.substr(text.size() - (max_bytes - first));
}

}  // namespace host
