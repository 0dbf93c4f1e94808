/*
 * Accepts loopback connections on one thread and gives each its own Relay thread, which copies
 * bytes both ways while searching them for a COMMIT and its answer. The caller connects with the
 * URL from Through, calls Arm when the next COMMIT should be lost, and reads HasCut to learn that
 * it was. The threads coordinate through atomics alone: Relay clears accepting_, the acceptor
 * answers by closing the port and setting listener_ to -1, and stop_ ends every loop.
 */
#include "commit_cutter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace server_test {
namespace {

// A simple-protocol query "COMMIT" from the client, and its command-complete answer.
const std::string_view kCommit(
    "Q\0\0\0\x0b"
    "COMMIT\0",
    12);
// The explicit length keeps the zero bytes. The literal is split because C is a hex digit and
// would be read into the \x0b escape.
const std::string_view kCommitted(
    "C\0\0\0\x0b"
    "COMMIT\0",
    12);

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Whether `needle` ends within `tail` + `chunk` (tail: the bytes seen before).
bool Seen(std::string& tail, const char* chunk, size_t n, std::string_view needle) {
  // A match may span reads: with 5 bytes of a 12-byte needle in one chunk and 7 in the next, the
  // kept tail joins them.
  tail.append(chunk, n);
  const bool found = tail.find(needle) != std::string::npos;
  if (tail.size() > needle.size()) tail.erase(0, tail.size() - needle.size());
  return found;
}

}  // namespace

CommitCutter::CommitCutter(uint16_t target_port, Cut cut) : target_port_(target_port), cut_(cut) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  listener_ = fd;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    throw std::runtime_error("the relay cannot listen");
  }
  // The bind left the port at zero, so the kernel chose one; getsockname has put it in the
  // address.
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

CommitCutter::~CommitCutter() {
  stop_ = true;
  // Joined first, so that nothing can add to threads_ while the loop below walks it.
  acceptor_.join();
  std::lock_guard lock(mutex_);
  for (std::thread& t : threads_) t.join();
}

std::string CommitCutter::Through(const std::string& url) const {
  const std::string from = ":" + std::to_string(target_port_) + "/";
  const size_t at = url.find(from);
  if (at == std::string::npos) throw std::runtime_error("no port in " + url);
  return url.substr(0, at) + ":" + std::to_string(port_) + "/" + url.substr(at + from.size());
}

void CommitCutter::AcceptLoop() {
  while (!stop_) {
    if (!accepting_) {
      if (listener_ >= 0) close(listener_);  // connections are refused from now on
      // Set only after the close, because Relay takes a negative value to mean that the port is
      // shut.
      listener_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, client] { Relay(client); });
  }
  if (listener_ >= 0) close(listener_);
}

void CommitCutter::Relay(int client) {
  const int server = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(target_port_);
  if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(client);
    if (server >= 0) close(server);
    return;
  }
  std::string sent_tail, answer_tail;
  bool cutting = false;  // this connection's COMMIT went on; its answer is kept back
  char buf[65536];
  while (!stop_) {
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    // The timeout lets an idle connection notice stop_.
    if (poll(p, 2, 50) <= 0) continue;
    if (p[0].revents) {
      const ssize_t n = recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      // Bytes relayed before arming never enter sent_tail, so an earlier COMMIT cannot match.
      if (armed_ && !cut_done_ && Seen(sent_tail, buf, static_cast<size_t>(n), kCommit)) {
        if (cut_ == Cut::BeforeTheDatabase) {
          cut_done_ = true;
          break;
        }
        cutting = true;
      }
      if (!WriteAll(server, buf, static_cast<size_t>(n))) break;
    }
    if (p[1].revents) {
      const ssize_t n = recv(server, buf, sizeof buf, 0);
      if (n <= 0) break;
      if (cutting) {
        if (Seen(answer_tail, buf, static_cast<size_t>(n), kCommitted)) {
          if (cut_ == Cut::AfterTheDatabaseAndNoneAfter) {
            accepting_ = false;
            // Closed by the acceptor: wait until no one can connect any more.
            while (listener_ >= 0 && !stop_)
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          // Set after the port is shut and before the client's connection closes, so a client that
          // sees the loss finds HasCut already true.
          cut_done_ = true;
          break;
        }
        // Partial answers are dropped too, so the client gets no piece of them.
        continue;
      }
      if (!WriteAll(client, buf, static_cast<size_t>(n))) break;
    }
  }
  close(client);
  close(server);
}

}  // namespace server_test
