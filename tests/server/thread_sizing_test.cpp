// The number of threads a server runs when none is asked for.
#include "server/thread_sizing.h"

#include <gtest/gtest.h>

namespace {

TEST(ThreadSizing, OneForEachCpuItMayUse) {
  struct {
    int allowed, online, threads;
    const char* reason;
  } cases[] = {
      {15, 15, 15, "the 15 CPUs it may use"},
      // Pinned (taskset, a cpuset): the mask, not the machine.
      {2, 15, 2, "the 2 of 15 CPUs it may use"},
      {1, 15, 1, "the 1 of 15 CPUs it may use"},
      {1, 1, 1, "the 1 CPU it may use"},
      {64, 64, 64, "the 64 CPUs it may use"},
      {96, 128, 64, "at most 64 by default; the 96 of 128 CPUs it may use"},
      // A mask that could not be read: the machine's count, else a small fixed number.
      {0, 8, 8, "the machine's 8 CPUs"},
      {0, 200, 64, "at most 64 by default; the machine's 200 CPUs"},
      {0, 0, 4, "the CPUs could not be counted"},
      // The online count read below the mask (CPUs going offline meanwhile).
      {4, 2, 4, "the 4 CPUs it may use"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.allowed) + " of " + std::to_string(c.online));
    const server::ThreadSizing s = server::SizeThreads(c.allowed, c.online);
    EXPECT_EQ(s.threads, c.threads);
    EXPECT_EQ(s.reason, c.reason);
  }
}

}  // namespace
