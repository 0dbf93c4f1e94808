// The TLS layer alone, over a socket pair: what it says of a handshake that never ends.
#include "platform/net/tls_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "host/temp_dir.h"
#include "host/throwaway_tls.h"
#include "platform/core/exceptions.h"
#include "platform/core/user_text.h"
#include "platform/net/net_texts.h"

namespace platform {
namespace {

struct SocketPair {
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fd), 0); }
  ~SocketPair() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
  int fd[2] = {-1, -1};
};

// A peer that takes the greeting and never answers: the handshake ends at its deadline
// with the time-out's text, and the client is left without a session.
TEST(TlsClient, AHandshakeThePeerNeverAnswersEndsAtItsDeadline) {
  const host::TempDir dir("tls-client-test-");
  const host::ThrowawayAuthority authority(dir.Path(), "plant");
  TlsClient client({authority.File().string(), "127.0.0.1"});
  SocketPair pair;
  const std::chrono::milliseconds timeout(150);
  const auto start = std::chrono::steady_clock::now();
  try {
    client.Handshake(pair.fd[0], "127.0.0.1:8211", timeout, start + timeout);
    ADD_FAILURE() << "the handshake completed";
  } catch (const ESocketError& e) {
    EXPECT_EQ(e.Message(), FillText(net_texts::kTlsTimedOut, {"127.0.0.1:8211", "150"}));
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, timeout);
  EXPECT_FALSE(client.HasBuffered());
  char greeting[16];
  EXPECT_GT(::recv(pair.fd[1], greeting, sizeof greeting, 0), 0);  // the client did speak
}

}  // namespace
}  // namespace platform
