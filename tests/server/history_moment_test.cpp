// The moment a history row carries: local time to the second with the zone's offset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "server/plan_history.h"

namespace {

class WithZone {
 public:
  explicit WithZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~WithZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(HistoryMoment, LocalTimeWithTheOffset) {
  // 2024-03-15 17:05:09 UTC.
  const auto t = std::chrono::system_clock::from_time_t(1710522309);
  const struct {
    const char* tz;
    const char* expected;
  } cases[] = {
      {"UTC0", "2024-03-15 17:05:09+00:00"},
      {"<-03>3", "2024-03-15 14:05:09-03:00"},
      {"<+0530>-5:30", "2024-03-15 22:35:09+05:30"},
      // Past midnight the date is the zone's.
      {"<+10>-10", "2024-03-16 03:05:09+10:00"},
  };
  for (const auto& c : cases) {
    WithZone zone(c.tz);
    EXPECT_EQ(server::HistoryMoment(t), c.expected) << c.tz;
  }
  // Fractions of a second are dropped, not rounded up.
  WithZone zone("UTC0");
  EXPECT_EQ(server::HistoryMoment(t + std::chrono::milliseconds(999)), "2024-03-15 17:05:09+00:00");
}

}  // namespace
