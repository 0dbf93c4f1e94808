// RequestMemory: the bytes the transport holds for requests not yet answered (their
// read buffers and bodies), bounded in total and for each client address, so that no
// number of clients sending bodies and never finishing them can take the server past a
// stated amount of memory. Safe from any thread; no locks (one atomic per bound).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

namespace server {

class RequestMemory {
 public:
  // `total` and `per_client` in bytes; 0 for either means no such bound.
  RequestMemory(size_t total, size_t per_client) : total_limit_(total), client_limit_(per_client) {}

  // The slot a client address counts in (addresses that share a slot share its bound).
  static size_t ClientSlot(std::string_view address_bytes);

  // Takes `bytes` more for the client of `slot`: false, and nothing taken, when that
  // would pass the total or the client's bound.
  bool Take(size_t slot, size_t bytes);
  // Gives back bytes taken for the client of `slot`.
  void Give(size_t slot, size_t bytes);

  size_t Held() const { return held_.load(std::memory_order_relaxed); }
  size_t HeldBy(size_t slot) const { return clients_[slot].load(std::memory_order_relaxed); }

  static constexpr size_t kSlots = 4096;

 private:
  static bool TakeFrom(std::atomic<size_t>& counter, size_t limit, size_t bytes);

  const size_t total_limit_;
  const size_t client_limit_;
  std::atomic<size_t> held_{0};
  std::array<std::atomic<size_t>, kSlots> clients_{};
};

}  // namespace server
