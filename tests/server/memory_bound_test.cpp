// Clients that send bodies and never finish them hold at most the server's bounds: the
// requests past the per-address or the total bound are answered 503 with Retry-After
// at their header and closed; the others are served when they finish, and what they
// held is taken again by others.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "plan_fixture.h"

namespace server_test {
namespace {

using Clock = std::chrono::steady_clock;

// With its read buffer (16 KiB, 32 KiB should it grow) 53 or 57 pages of 4 KiB.
constexpr size_t kBody = 200'000;
const char* kCall = R"({"jsonrpc":"2.0","id":1,"method":"GetDataAtual","params":[]})";

// A connection from a chosen loopback address, sending a call whose last byte it
// holds back until told.
class Sender {
 public:
  Sender(uint16_t port, const char* source) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      throw std::runtime_error("cannot connect from " + std::string(source));
    }
    body_ = std::string(kBody - std::strlen(kCall), ' ') + kCall;
    const std::string head = "POST " + RawConnection::ServicePath() +
                             " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                             "Content-Length: " +
                             std::to_string(body_.size()) + "\r\n\r\n";
    Send(head + body_.substr(0, body_.size() - 1));
  }
  ~Sender() { close(fd_); }

  void Finish() { Send(body_.substr(body_.size() - 1)); }

  // Whether an answer has come, without waiting.
  bool Answered() {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }

  // The status line and header of the answer, waiting at most 10 s.
  std::string Head() {
    std::string in;
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (in.find("\r\n\r\n") == std::string::npos && Clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) != 1) continue;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      in.append(buf, static_cast<size_t>(n));
    }
    return in.substr(0, in.find("\r\n\r\n"));
  }

 private:
  void Send(const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      const ssize_t n = write(fd_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return;  // refused and closed meanwhile
      at += static_cast<size_t>(n);
    }
  }

  int fd_ = -1;
  std::string body_;
};

// Waits (at most 10 s) until `count` of the senders have an answer; returns which.
std::vector<bool> WaitForAnswers(std::vector<std::unique_ptr<Sender>>& senders, size_t count) {
  std::vector<bool> answered(senders.size());
  const auto until = Clock::now() + std::chrono::seconds(10);
  for (size_t n = 0; n < count && Clock::now() < until;) {
    n = 0;
    for (size_t i = 0; i < senders.size(); ++i) {
      if (!answered[i]) answered[i] = senders[i]->Answered();
      n += answered[i];
    }
    if (n < count) std::this_thread::yield();
  }
  return answered;
}

class MemoryBound : public PlanServerTest {
 protected:
  // 4 requests an address, 6 in all.
  std::vector<std::string> ServerArgs() const override {
    return {"--client-memory-limit", "1048576", "--request-memory-limit", "1400832",
            "--body-limit",          "524288",  "--server-name",          "x"};
  }
};

TEST_P(MemoryBound, UnfinishedBodiesBeyondTheBoundsAreRefused) {
  const uint16_t port = server_->port();
  std::vector<std::unique_ptr<Sender>> first, second;
  for (int i = 0; i < 6; ++i) first.push_back(std::make_unique<Sender>(port, "127.0.0.1"));
  const std::vector<bool> refused_first = WaitForAnswers(first, 2);
  for (int i = 0; i < 4; ++i) second.push_back(std::make_unique<Sender>(port, "127.0.0.2"));
  const std::vector<bool> refused_second = WaitForAnswers(second, 2);
  const auto check = [](std::vector<std::unique_ptr<Sender>>& senders,
                        const std::vector<bool>& refused, size_t expected) {
    size_t n = 0;
    for (size_t i = 0; i < senders.size(); ++i) {
      if (!refused[i]) continue;
      ++n;
      const std::string head = senders[i]->Head();
      EXPECT_TRUE(head.starts_with("HTTP/1.1 503")) << head;
      EXPECT_NE(head.find("Retry-After: 1"), std::string::npos) << head;
    }
    EXPECT_EQ(n, expected);
  };
  check(first, refused_first, 2);    // the address's bound: 4 of 6
  check(second, refused_second, 2);  // the total's: 2 more of 4
  // The held ones are served whole when they finish.
  size_t served = 0;
  for (auto* group : {&first, &second}) {
    const auto& refused = group == &first ? refused_first : refused_second;
    for (size_t i = 0; i < group->size(); ++i) {
      if (refused[i]) continue;
      (*group)[i]->Finish();
      const std::string head = (*group)[i]->Head();
      EXPECT_TRUE(head.starts_with("HTTP/1.1 200")) << head;
      ++served;
    }
  }
  EXPECT_EQ(served, 6u);
  // What they held is free again.
  Sender again(port, "127.0.0.1");
  again.Finish();
  EXPECT_TRUE(again.Head().starts_with("HTTP/1.1 200"));
  EXPECT_NE(server_->Log().find("503 too many unfinished requests"), std::string::npos)
      << server_->Log();
}

// The transport does not depend on the database.
INSTANTIATE_TEST_SUITE_P(Backends, MemoryBound, ::testing::Values(Backend::SQLite), ParamName);

}  // namespace
}  // namespace server_test
