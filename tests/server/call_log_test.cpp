// The call log under concurrent calls: every line written whole, none lost or mixed.
#include "server/call_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace server {
namespace {

// Each line carries its thread, its number and a padding length that follows from the number, so
// the reader can rebuild the ending it must have.
TEST(CallLog, ConcurrentLinesAreWholeAndAllThere) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  constexpr int kThreads = 8, kLines = 500;
  {
    // The inner scope destroys the log before the file is read back, and the join below ends every
    // thread that still refers to it.
    CallLog log(out);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&log, t] {
        for (int i = 0; i < kLines; ++i) {
          log.Write("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                    std::string(static_cast<size_t>(i % 97), 'x') + " end");
        }
      });
    }
    for (std::thread& t : threads) t.join();
  }
  std::rewind(out);
  std::set<std::pair<int, int>> seen;
  // The longest line has 144 characters (25 of prefix, 18 of numbering, 96 of padding, 5 of
  // ending), so one fgets takes a whole line.
  char buf[512];
  int lines = 0;
  while (std::fgets(buf, sizeof buf, out)) {
    ++lines;
    const std::string line(buf);
    int t = -1, i = -1;
    const size_t at = line.find("thread ");
    ASSERT_NE(at, std::string::npos) << line;
    ASSERT_EQ(std::sscanf(line.c_str() + at, "thread %d line %d", &t, &i), 2) << line;
    const std::string tail = " " + std::string(static_cast<size_t>(i % 97), 'x') + " end\n";
    EXPECT_TRUE(line.ends_with(tail)) << line;
    EXPECT_EQ(at, 25u) << line;  // after the time stamp alone
    EXPECT_EQ(line.substr(23, 2), "Z ") << line;
    seen.emplace(t, i);
  }
  std::fclose(out);
  EXPECT_EQ(lines, kThreads * kLines);
  // 4000 lines and 4000 distinct pairs together rule out both a loss and a repeat.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
}

}  // namespace
}  // namespace server
