// Password hashes for local accounts: argon2id strings that carry their own algorithm,
// parameters and random salt, so a hash made with other parameters still verifies.
#pragma once

#include <string>
#include <string_view>

namespace server {

// Shortest and longest password accepted.
inline constexpr size_t kMinPasswordLength = 8;
inline constexpr size_t kMaxPasswordLength = 1024;

// The reason `password` is refused ("" when it is acceptable): too short, too long.
std::string PasswordProblem(std::string_view password);

// A new argon2id hash of `password` (interactive limits: about 64 MiB and a fraction of
// a second). Throws platform::Exception when the library cannot start or memory fails.
std::string HashPassword(std::string_view password);

// True when `password` is the one `hash` was made from; comparison in constant time.
// False for a malformed hash.
bool VerifyPassword(const std::string& hash, std::string_view password);

}  // namespace server
