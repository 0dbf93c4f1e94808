// The bounds on what unanswered requests hold: in total and per client address, a
// refused take leaves nothing behind, and what is given back can be taken again.
#include "server/request_memory.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(RequestMemory, TotalAndPerClientBounds) {
  RequestMemory m(1000, 600);
  const size_t a = RequestMemory::ClientSlot("client a");
  size_t b = RequestMemory::ClientSlot("client b");
  if (b == a) b = (a + 1) % RequestMemory::kSlots;
  struct Step {
    size_t slot;
    size_t bytes;
    bool taken;
    size_t held;  // in total, after the step
  } steps[] = {
      {a, 600, true, 600},   // up to the client's bound exactly
      {a, 1, false, 600},    // one past it
      {b, 500, false, 600},  // within b's bound, past the total: refused whole
      {b, 400, true, 1000},  // the total exactly
      {b, 1, false, 1000},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(m.Take(s.slot, s.bytes), s.taken) << s.bytes;
    EXPECT_EQ(m.Held(), s.held) << s.bytes;
  }
  EXPECT_EQ(m.HeldBy(b), 400u);
  m.Give(a, 600);
  EXPECT_EQ(m.Held(), 400u);
  EXPECT_TRUE(m.Take(b, 200));
  EXPECT_FALSE(m.Take(b, 1));  // b's own bound now
  EXPECT_TRUE(m.Take(a, 400));
}

TEST(RequestMemory, NoBoundWhenZeroAndNoOverflow) {
  RequestMemory unbounded(0, 0);
  EXPECT_TRUE(unbounded.Take(0, size_t(1) << 40));
  RequestMemory m(100, 0);
  EXPECT_TRUE(m.Take(0, 60));
  EXPECT_FALSE(m.Take(0, ~size_t(0)));  // would wrap around
  EXPECT_EQ(m.Held(), 60u);
}

}  // namespace
}  // namespace server
