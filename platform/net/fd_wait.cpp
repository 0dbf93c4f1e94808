/*
 * Repeats poll on one descriptor, recomputing the time left on each round so that interruptions do
 * not stretch the wait past its deadline.
 */
#include "platform/net/fd_wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace platform {

bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Rounding up keeps 0.4 ms left as a 1 ms poll instead of an early timeout.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) return false;
    pollfd p{};
    p.fd = fd;
    p.events = events;
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return true;
  }
}

}  // namespace platform
