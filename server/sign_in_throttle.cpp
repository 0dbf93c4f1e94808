/*
 * Keeps failure counts in two maps, by login and by address, under one mutex that the public
 * methods take and the private helpers rely on. WaitFor only reads, and the longer of the two
 * waits holds; Failed updates both maps, while Succeeded leaves the address's count standing.
 */
#include "server/sign_in_throttle.h"

#include <algorithm>

namespace server {

int64_t SignInThrottle::Wait(Map& map, const std::string& key, int64_t now) {
  const auto it = map.find(key);
  if (it == map.end()) return 0;
  return std::max<int64_t>(0, it->second.until - now);
}

int64_t SignInThrottle::WaitFor(const std::string& login, const std::string& address, int64_t now) {
  std::lock_guard lock(mutex_);
  return std::max(Wait(logins_, login, now), Wait(addresses_, address, now));
}

void SignInThrottle::Fail(Map& map, const std::string& key, int free_failures, int64_t now) {
  if (map.size() >= limits_.max_keys && !map.contains(key)) {
    std::erase_if(map, [&](const auto& kv) {
      return now - kv.second.last >= limits_.forget_after_s && kv.second.until <= now;
    });
    // Still full of recent failures: those not waiting go, so new keys are still counted.
    if (map.size() >= limits_.max_keys) {
      std::erase_if(map, [&](const auto& kv) { return kv.second.until <= now; });
    }
  }
  Entry& e = map[key];
  // A count starts afresh only once its wait is over too.
  if (now - e.last >= limits_.forget_after_s && e.until <= now) e = Entry{};
  e.last = now;
  ++e.failures;
  // With 5 free failures, the fifth gives over = 1 and waits 30 s, the sixth 60, the ninth 480;
  // the tenth reaches 960 and is cut to 900. The loop stops at the bound, so a long run of
  // failures cannot overflow `wait`.
  const int over = e.failures - free_failures + 1;
  if (over <= 0) return;
  int64_t wait = limits_.first_wait_s;
  for (int i = 1; i < over && wait < limits_.longest_wait_s; ++i) wait *= 2;
  e.until = now + std::min(wait, limits_.longest_wait_s);
}

void SignInThrottle::Failed(const std::string& login, const std::string& address, int64_t now) {
  std::lock_guard lock(mutex_);
  Fail(logins_, login, limits_.login_free_failures, now);
  Fail(addresses_, address, limits_.address_free_failures, now);
}

void SignInThrottle::Succeeded(const std::string& login) {
  std::lock_guard lock(mutex_);
  logins_.erase(login);
}

}  // namespace server
