// How many event loops, workers and database connections a server runs when no
// --threads is given, and why (the start line says both).
#pragma once

#include <string>

namespace server {

struct ThreadSizing {
  int threads = 1;
  std::string reason;  // e.g. "the 2 of 15 CPUs it may use"
};

// The most threads a server sizes itself to, whatever it finds.
inline constexpr int kMaxDefaultThreads = 64;

// One thread for each CPU the process may run on (its affinity mask), at most
// kMaxDefaultThreads. No room is left for other programs: on a server's machine the
// clients are elsewhere, and a CPU kept free would stay idle. `allowed` is the CPUs of
// the mask, `online` the machine's; either may be 0 when it could not be read, and an
// unknown mask falls back to the machine's count, both unknown to 4.
ThreadSizing SizeThreads(int allowed, int online);

// SizeThreads over what this process finds: sched_getaffinity and the online CPUs.
ThreadSizing DetectThreads();

}  // namespace server
