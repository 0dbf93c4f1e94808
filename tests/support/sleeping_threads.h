// Signs, for tests, that a thread waits for an SQLite lock: the busy handler sleeps
// between its tries, and in a process that sleeps nowhere else (a listening
// planner-server, a test whose other threads only poll) nothing else does.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace testsupport {

// Threads of process `pid` asleep in nanosleep now (0 when it cannot be told).
inline int SleepingThreads(pid_t pid) {
  int n = 0;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    long call = -1;
    std::ifstream(task.path() / "syscall") >> call;
    if (call == SYS_clock_nanosleep || call == SYS_nanosleep) ++n;
  }
  return n;
}

// Polls `done`, yielding, until it is true; false if it still is not after `limit`.
inline bool AwaitTrue(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::minutes(1)) {
  for (const auto until = std::chrono::steady_clock::now() + limit;
       std::chrono::steady_clock::now() < until;) {
    if (done()) return true;
    std::this_thread::yield();
  }
  return done();
}

}  // namespace testsupport
