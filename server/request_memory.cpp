/*
 * Counts held bytes per hashed client slot and in total: Take reserves in the slot, then the
 * total, undoing the slot if the total refuses; Give must return the same slot and amount.
 */
#include "server/request_memory.h"

#include <functional>
#include <string>

namespace server {

size_t RequestMemory::ClientSlot(std::string_view address_bytes) {
  return std::hash<std::string_view>()(address_bytes) % kSlots;
}

bool RequestMemory::TakeFrom(std::atomic<size_t>& counter, size_t limit, size_t bytes) {
  size_t now = counter.load(std::memory_order_relaxed);
  do {
    // Subtracting avoids overflow in now + bytes: with limit 100, now 80 and bytes 30, 80 > 70
    // refuses.
    if (limit > 0 && (bytes > limit || now > limit - bytes)) return false;
  } while (!counter.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
  return true;
}

bool RequestMemory::Take(size_t slot, size_t bytes) {
  if (bytes == 0) return true;
  if (!TakeFrom(clients_[slot], client_limit_, bytes)) return false;
  if (!TakeFrom(held_, total_limit_, bytes)) {
    clients_[slot].fetch_sub(bytes, std::memory_order_relaxed);
    return false;
  }
  return true;
}

void RequestMemory::Give(size_t slot, size_t bytes) {
  if (bytes == 0) return;
  held_.fetch_sub(bytes, std::memory_order_relaxed);
  clients_[slot].fetch_sub(bytes, std::memory_order_relaxed);
}

}  // namespace server
