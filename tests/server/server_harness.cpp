#include "server_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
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
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    execv(PLANNER_SERVER_PATH, argv.data());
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
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::string BackendName(Backend b) { return b == Backend::SQLite ? "SQLite" : "PostgreSQL"; }

bool TestDatabase::Available(Backend backend) {
  if (backend == Backend::SQLite) return true;
  const char* pg = std::getenv("PLANNER_TEST_PG_URL");
  return pg && *pg;
}

TestDatabase::TestDatabase(Backend backend) : backend_(backend) {
  if (backend == Backend::SQLite) {
    dir_ = NewTempDir("db");
    url_ = "sqlite:" + (dir_ / "planner.db").string();
  } else {
    static std::atomic<int> counter{0};
    admin_url_ = std::getenv("PLANNER_TEST_PG_URL");
    schema_ = "srv_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
    auto admin = platform::Database::Open(admin_url_);
    admin->Execute("SET client_min_messages = warning");
    admin->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    admin->Execute("CREATE SCHEMA " + schema_);
    url_ = admin_url_ + (admin_url_.find('?') == std::string::npos ? "?" : "&") +
           "options=-c%20search_path%3D" + schema_;
  }
}

TestDatabase::~TestDatabase() {
  db_.reset();
  try {
    if (!schema_.empty()) {
      auto admin = platform::Database::Open(admin_url_);
      admin->Execute("SET client_min_messages = warning");
      admin->Execute("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    }
  } catch (...) {
  }
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

platform::Database& TestDatabase::db() {
  if (!db_) db_ = platform::Database::Open(url_);
  return *db_;
}

void TestDatabase::Exec(const std::string& statements) {
  std::stringstream s(statements);
  std::string one;
  while (std::getline(s, one, ';')) {
    if (one.find_first_not_of(" \n\t") == std::string::npos) continue;
    db().Execute(one);
  }
}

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

ServerProcess::ServerProcess(const std::string& db_url, const std::string& today,
                             std::vector<std::string> extra, int threads) {
  dir_ = NewTempDir("server");
  const auto port_file = dir_ / "port";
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
    if (std::filesystem::exists(port_file)) {
      port_ = static_cast<uint16_t>(std::stoi(ReadFile(port_file)));
      return;
    }
    if (!Running()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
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
    pid_ = -1;
    return false;
  }
  return true;
}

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
    WaitFor(pid, std::chrono::seconds(10));
  }
  if (output) *output = ReadFile(dir / "out.log");
  std::filesystem::remove_all(dir);
  return status;
}

RawConnection::RawConnection(uint16_t port, std::chrono::milliseconds timeout) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  const int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd_);
    fd_ = -1;
    throw std::runtime_error("connect failed");
  }
}

RawConnection::~RawConnection() { Close(); }

void RawConnection::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool RawConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

HttpAnswer RawConnection::Read() {
  auto fill = [this] {
    char buf[65536];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) throw std::runtime_error(n == 0 ? "connection closed" : "receive timed out");
    pending_.append(buf, static_cast<size_t>(n));
  };
  size_t end;
  while ((end = pending_.find("\r\n\r\n")) == std::string::npos) fill();
  HttpAnswer a;
  std::istringstream head(pending_.substr(0, end));
  std::string line;
  std::getline(head, line);
  if (line.size() < 12 || line.rfind("HTTP/1.", 0) != 0)
    throw std::runtime_error("bad status line");
  a.status = std::stoi(line.substr(9, 3));
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    a.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
  }
  pending_.erase(0, end + 4);
  size_t length = 0;
  if (auto it = a.headers.find("content-length"); it != a.headers.end())
    length = std::stoul(it->second);
  while (pending_.size() < length) fill();
  a.body = pending_.substr(0, length);
  pending_.erase(0, length);
  return a;
}

bool RawConnection::ClosedWithin(std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[4096];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return true;
  }
}

HttpAnswer RawConnection::Post(const std::string& body, const std::string& target) {
  std::string req = "POST " + target +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                    "Content-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body;
  if (!Send(req)) throw std::runtime_error("send failed");
  return Read();
}

json RawConnection::Call(const std::string& method, const json& params, int id) {
  const json request = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
  HttpAnswer a = Post(request.dump());
  if (a.status != 200) throw std::runtime_error("HTTP " + std::to_string(a.status) + ": " + a.body);
  return a.Json();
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

json PlanRow(const std::string& tree, const std::string& op, const std::string& process,
             const json& percent, const std::string& team, const std::string& month,
             const std::string& name) {
  return json::array({tree, op, process, name, percent, team, Iso(month.c_str())});
}

}  // namespace server_test
