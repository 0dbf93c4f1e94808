// Slows password guessing: failed sign-ins are counted per login and per client address.
// After a few failures in a row, that login (or that address) may not try again for a
// while, the wait doubling with each further failure up to a bound; a success clears
// the login's count. Counted in this process (each instance counts its own); memory is
// bounded, entries quiet for a quarter of an hour being forgotten. Thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

struct ThrottleLimits {
  int login_free_failures = 5;     // failures of a login in a row that make it wait
  int address_free_failures = 20;  // of an address (many people may share one)
  int64_t first_wait_s = 30;       // the wait they make; each failure after doubles it
  int64_t longest_wait_s = 900;
  int64_t forget_after_s = 900;  // a key with no failure for this long starts afresh
  size_t max_keys = 100'000;     // of each kind
};

class SignInThrottle {
 public:
  explicit SignInThrottle(ThrottleLimits limits = {}) : limits_(limits) {}

  // Seconds before `login` from `address` may try again at `now`; 0 when it may now.
  int64_t WaitFor(const std::string& login, const std::string& address, int64_t now);
  void Failed(const std::string& login, const std::string& address, int64_t now);
  void Succeeded(const std::string& login);

 private:
  struct Entry {
    int failures = 0;
    int64_t last = 0;
    int64_t until = 0;  // may not try before
  };
  using Map = std::unordered_map<std::string, Entry>;
  int64_t Wait(Map& map, const std::string& key, int64_t now);
  void Fail(Map& map, const std::string& key, int free_failures, int64_t now);

  const ThrottleLimits limits_;
  std::mutex mutex_;
  Map logins_, addresses_;
};

}  // namespace server
