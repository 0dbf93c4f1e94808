/*
 * Turns two CPU counts into a thread count and the phrase explaining it; detection only gathers
 * the counts.
 */
#include "server/thread_sizing.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>

namespace server {

ThreadSizing SizeThreads(int allowed, int online) {
  const auto capped = [](int cpus, std::string reason) {
    // With 96 allowed of 128: 64 threads, "at most 64 by default; the 96 of 128 CPUs it may use".
    if (cpus > kMaxDefaultThreads) {
      return ThreadSizing{kMaxDefaultThreads, "at most " + std::to_string(kMaxDefaultThreads) +
                                                  " by default; " + reason};
    }
    return ThreadSizing{cpus, std::move(reason)};
  };
  if (allowed > 0) {
    const std::string of = online > allowed ? " of " + std::to_string(online) : std::string();
    // Singular only for "the 1 CPU"; "the 1 of 8 CPUs" stays plural.
    const char* cpus = allowed == 1 && of.empty() ? " CPU" : " CPUs";
    return capped(allowed, "the " + std::to_string(allowed) + of + cpus + " it may use");
  }
  if (online > 0) return capped(online, "the machine's " + std::to_string(online) + " CPUs");
  return {4, "the CPUs could not be counted"};
}

ThreadSizing DetectThreads() {
  int allowed = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  // On failure `allowed` stays 0, which selects the online count.
  if (sched_getaffinity(0, sizeof set, &set) == 0) allowed = CPU_COUNT(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  // An error's -1 becomes 0, and the bound keeps the cast within int.
  return SizeThreads(allowed, online > 0 ? static_cast<int>(std::min(online, 1L << 20)) : 0);
}

}  // namespace server
