/*
 * Issues session tokens and keeps their rows in SESSAO. Create hands out the plain token once;
 * Find, QueueFind, Touch and Remove take its hash, so a caller holding a token passes it through
 * SessionTokenHash first. The lookups report what is stored without applying the time limits or
 * the active flag, which leaves SessionLive and `active` for the caller to test.
 */
#include "server/sessions.h"

#include <sodium.h>

#include <algorithm>
#include <memory>

#include "platform/core/exceptions.h"

namespace server {
namespace {

std::string Hex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(2 * n, '0');
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

std::string NewSessionToken() {
  if (sodium_init() < 0) throw platform::Exception("The random generator cannot start");
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return Hex(bytes, sizeof bytes);
}

std::string SessionTokenHash(std::string_view token) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
  return Hex(digest, sizeof digest);
}

// Both limits are exclusive: with the default idle time of 28800 s, a session last used at 0 is
// live at 28799 and ended at 28800.
bool SessionLive(int64_t created, int64_t used, int64_t now, const SessionLimits& limits) {
  return now < created + limits.lifetime.count() && now < used + limits.idle.count();
}

bool SessionNeedsTouch(int64_t used, int64_t now, const SessionLimits& limits) {
  // The default idle time gives min(60, 2880) = 60 s; an idle time of 300 s gives 30. Below 10 s
  // the division yields 0, so a call in the same second also writes.
  const int64_t step = std::min<int64_t>(60, limits.idle.count() / 10);
  return now - used >= step;
}

std::optional<Credentials> SessionStore::CredentialsOf(const std::string& login) {
  std::optional<Credentials> found;
  db_.Query("SELECT DSSENHAHASH, FLATIVA FROM CONTA WHERE CDLOGIN = :L", {{"L", login}},
            [&](const platform::SqlRow& r) {
              found = Credentials{r[0].IsNull() ? std::string() : r.Text(0), r.Integer(1) != 0};
            });
  return found;
}

std::string SessionStore::Create(const std::string& login, int64_t now,
                                 const SessionLimits& limits) {
  std::string token = NewSessionToken();
  // The same bounds as SessionLive, solved for the stored times, and applied to the sessions of
  // all logins. At now = 100000 with a lifetime of 86400, rows created at 13600 or earlier go.
  db_.Execute("DELETE FROM SESSAO WHERE NRCRIADA <= :C OR NRUSO <= :U",
              {{"C", now - limits.lifetime.count()}, {"U", now - limits.idle.count()}});
  db_.Execute("INSERT INTO SESSAO (DSTOKENHASH, CDLOGIN, NRCRIADA, NRUSO) VALUES (:H, :L, :N, :N)",
              {{"H", SessionTokenHash(token)}, {"L", login}, {"N", now}});
  return token;
}

namespace {

// The LEFT JOIN keeps an account without teams, as one row with a null team; an account in three
// teams gives three rows.
constexpr const char* kFindSessionSql =
    "SELECT S.CDLOGIN, S.NRCRIADA, S.NRUSO, C.TPPAPEL, C.FLATIVA, E.CDEQUIPETRAB "
    "FROM SESSAO S JOIN CONTA C ON C.CDLOGIN = S.CDLOGIN "
    "LEFT JOIN CONTAEQUIPE E ON E.CDLOGIN = S.CDLOGIN WHERE S.DSTOKENHASH = :H";

// One row of kFindSessionSql into `found`: the account's once, a team per row.
void ReadSessionRow(const platform::SqlRow& r, std::optional<SessionAccount>& found) {
  if (!found) {
    found.emplace();
    found->login = r.Text(0);
    found->created = r.Integer(1);
    found->used = r.Integer(2);
    // A role text that ParseRole does not recognise falls back to kReader.
    found->role = ParseRole(r.Text(3)).value_or(Role::kReader);
    found->active = r.Integer(4) != 0;
  }
  if (!r[5].IsNull()) found->teams.push_back(r.Text(5));
}

}  // namespace

std::optional<SessionAccount> SessionStore::Find(const std::string& hash) {
  std::optional<SessionAccount> found;
  db_.Query(kFindSessionSql, {{"H", hash}},
            [&](const platform::SqlRow& r) { ReadSessionRow(r, found); });
  // The statement has no ORDER BY, so the team order is made here.
  if (found) std::sort(found->teams.begin(), found->teams.end());
  return found;
}

void SessionStore::QueueFind(const std::string& hash,
                             std::function<void(std::optional<SessionAccount>)> verdict) {
  // Shared by both callbacks, since they can run after this function has returned and its locals
  // are gone.
  auto found = std::make_shared<std::optional<SessionAccount>>();
  db_.Queue(
      kFindSessionSql, {{"H", hash}},
      [found](const platform::SqlRow& r) { ReadSessionRow(r, *found); },
      [found, verdict = std::move(verdict)] {
        if (*found) std::sort((*found)->teams.begin(), (*found)->teams.end());
        verdict(std::move(*found));
      });
}

void SessionStore::Touch(const std::string& hash, int64_t now) {
  db_.Execute("UPDATE SESSAO SET NRUSO = :N WHERE DSTOKENHASH = :H", {{"N", now}, {"H", hash}});
}

void SessionStore::Remove(const std::string& hash) {
  db_.Execute("DELETE FROM SESSAO WHERE DSTOKENHASH = :H", {{"H", hash}});
}

void EndSessionsOf(platform::Database& db, const std::string& login) {
  db.Execute("DELETE FROM SESSAO WHERE CDLOGIN = :L", {{"L", login}});
}

}  // namespace server
