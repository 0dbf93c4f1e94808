// Waiting for a non-blocking socket, bounded by a deadline: what the HTTP client and its
// TLS layer block in, and nowhere else.
#pragma once

#include <chrono>

namespace platform {

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT) or `deadline` has passed
// (false then). A poll failure other than an interruption counts as ready: the next call
// on the socket reports it.
bool WaitReady(int fd, short events, std::chrono::steady_clock::time_point deadline);

}  // namespace platform
