// Sessions of signed-in accounts. A sign-in gives a random token (256 bits from the
// system's generator); the database keeps only its SHA-256 (SESSAO), so a copy of the
// database opens no session. Every call looks its session up again by that hash, with
// its account's role, active flag and teams, in one indexed statement: nothing is cached
// between calls, so ending a session (sign-out, the account deactivated or its password
// changed) holds on every instance sharing the database from its next call.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/database.h"
#include "server/accounts.h"

namespace server {

struct SessionLimits {
  std::chrono::seconds idle{8 * 3600};       // unused for this long: ended
  std::chrono::seconds lifetime{24 * 3600};  // this long after the sign-in: ended
};

// A new token: 32 random bytes as 64 lower-case hex digits.
std::string NewSessionToken();
// The key a token is kept under: its SHA-256 as 64 hex digits.
std::string SessionTokenHash(std::string_view token);

// Whether a session signed in at `created` and last used at `used` (seconds of the
// system clock) is still valid at `now`.
bool SessionLive(int64_t created, int64_t used, int64_t now, const SessionLimits& limits);
// Whether a call at `now` should write its session's time of last use: at most once a
// minute (a tenth of the idle time when shorter), so reads do not each write.
bool SessionNeedsTouch(int64_t used, int64_t now, const SessionLimits& limits);

struct SessionAccount {
  std::string login;
  Role role = Role::kReader;
  bool active = false;
  int64_t created = 0, used = 0;
  std::vector<std::string> teams;  // in code order
};

struct Credentials {
  std::string hash;  // the argon2id string; empty for an account without a password
  bool active = false;
};

// The one place that reads and writes SESSAO. The connection must outlive the store.
class SessionStore {
 public:
  explicit SessionStore(platform::Database& db) : db_(db) {}

  // The stored password hash and active flag of `login` (as stored, lower case).
  std::optional<Credentials> CredentialsOf(const std::string& login);
  // Stores a new session of `login` begun at `now` and returns its token. Sessions that
  // ended by `limits` are removed on the way, so the table holds only live ones.
  std::string Create(const std::string& login, int64_t now, const SessionLimits& limits);
  // The session kept under `hash` with its account, or nothing.
  std::optional<SessionAccount> Find(const std::string& hash);
  // Find, queued to go with the connection's next statement (platform::Database::Queue):
  // `verdict` gets what Find would return, before that statement's rows are read.
  void QueueFind(const std::string& hash,
                 std::function<void(std::optional<SessionAccount>)> verdict);
  void Touch(const std::string& hash, int64_t now);
  void Remove(const std::string& hash);

 private:
  platform::Database& db_;
};

// Ends every session of `login`, within the caller's transaction if one is open.
void EndSessionsOf(platform::Database& db, const std::string& login);

}  // namespace server
