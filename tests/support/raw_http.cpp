#include "tests/support/raw_http.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <stdexcept>

#include "platform/core/text_case.h"
#include "protocol/remote_methods.h"

namespace testsupport {

RawConnection::RawConnection(uint16_t port, std::chrono::milliseconds timeout) {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  // The rest below a second, in microseconds: 1500 ms gives 1 s and 500000 µs.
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
    // The destructor does not run for an object whose constructor throws, so the socket is closed
    // here.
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

std::string RawConnection::LocalAddress() const {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "?";
  return "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}

bool RawConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the test process. send may take only part of the bytes, hence the loop.
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void RawConnection::Fill() {
  char buf[65536];
  const ssize_t n = recv(fd_, buf, sizeof buf, 0);
  if (n <= 0) throw std::runtime_error(n == 0 ? "connection closed" : "receive timed out");
  pending_.append(buf, static_cast<size_t>(n));
}

HttpAnswer RawConnection::Read() {
  size_t end;
  while ((end = pending_.find("\r\n\r\n")) == std::string::npos) Fill();
  const std::string_view head(pending_.data(), end);
  HttpAnswer a;
  size_t line_end = head.find("\r\n");
  if (line_end == std::string_view::npos) line_end = head.size();
  const std::string_view status_line = head.substr(0, line_end);
  // In "HTTP/1.1 200" the status code occupies positions 9 to 11, so a shorter line cannot hold
  // one.
  if (status_line.size() < 12 || !status_line.starts_with("HTTP/1.") ||
      std::from_chars(status_line.data() + 9, status_line.data() + 12, a.status).ec !=
          std::errc()) {
    throw std::runtime_error("bad status line");
  }
  for (size_t at = line_end + 2; at < head.size();) {
    size_t next = head.find("\r\n", at);
    if (next == std::string_view::npos) next = head.size();
    const std::string_view line = head.substr(at, next - at);
    at = next + 2;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const size_t value = line.find_first_not_of(' ', colon + 1);
    // Names are stored in lower case, which the content-length lookup below relies on. A repeated
    // header keeps its last value.
    a.headers[platform::AsciiLowerCase(line.substr(0, colon))] =
        value == std::string_view::npos ? std::string() : std::string(line.substr(value));
  }
  // The head is a view into pending_, so this may only happen once the headers are copied out. The
  // 4 covers the blank line's bytes.
  pending_.erase(0, end + 4);
  size_t length = 0;
  if (auto it = a.headers.find("content-length"); it != a.headers.end()) {
    length = std::stoul(it->second);
  }
  while (pending_.size() < length) Fill();
  a.body = pending_.substr(0, length);
  // Bytes past the body stay in pending_ as the start of the next answer.
  pending_.erase(0, length);
  return a;
}

bool RawConnection::ClosedWithin(std::chrono::milliseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Computed anew each round, so data that keeps arriving does not prolong the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[4096];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    // End of stream and a reset connection both count as closed.
    if (n <= 0) return true;
  }
}

std::string RawConnection::ServicePath() { return "/rpc/" + std::string(protocol::kServerName); }

std::string RawConnection::PostRequest(const std::string& body, const std::string& target) {
  return "POST " + target +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

HttpAnswer RawConnection::Post(const std::string& body, const std::string& target) {
  if (!Send(PostRequest(body, target))) throw std::runtime_error("send failed");
  return Read();
}

json RawConnection::Call(const std::string& method, const json& params, int id) {
  const json request = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
  HttpAnswer a = Post(request.dump());
  // JSON-RPC errors arrive with status 200 and are returned for the caller to check; other
  // statuses throw.
  if (a.status != 200) throw std::runtime_error("HTTP " + std::to_string(a.status) + ": " + a.body);
  return a.Json();
}

}  // namespace testsupport
