/*
 * Keeps each account as one row of CONTA plus one row of CONTAEQUIPE per assigned team, and
 * rebuilds Account values from them. Each writing method brings the login to its stored form with
 * NormalLogin, opens an Immediate transaction and makes its database checks inside it, so that
 * what was checked still holds when the rows are written. A failed check throws before the first
 * write. The reading methods open no transaction of their own, and List and Find sort what they
 * return in memory.
 */
#include "server/accounts.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "server/sessions.h"

namespace server {
namespace {

// ParseRole searches this list. A role added to the enumeration but not here would have its stored
// name read back by ReadAccount as a reader.
constexpr Role kRoles[] = {Role::kAdministrator, Role::kPlanner, Role::kReader};

void CheckName(const std::string& name) {
  if (name.empty() || name.size() > 100) {
    throw AccountError("a display name has 1 to 100 characters");
  }
  // Taken as unsigned: where char is signed, the bytes of accented UTF-8 letters (0x80 and up)
  // would be negative and pass for control characters. Refusing tabs and line breaks also keeps a
  // listed account on one line with its fields in place.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) throw AccountError("a display name has no control characters");
  }
}

// Columns are read by position, so the order here and in kSelect must change together. The teams
// stay empty: List and Find fill them from their own queries.
Account ReadAccount(const platform::SqlRow& r) {
  Account a;
  a.login = r.Text(0);
  a.name = r.Text(1);
  // A stored role that is not recognised gives the role with the fewest rights instead of failing
  // the whole read.
  a.role = ParseRole(r.Text(2)).value_or(Role::kReader);
  a.active = r.Integer(3) != 0;
  a.directory = !r[4].IsNull() && r.Text(4) == kDirectoryMarker;
  return a;
}

// The hash is read only to tell a directory account by its marker.
constexpr const char* kSelect = "SELECT CDLOGIN, NMCONTA, TPPAPEL, FLATIVA, DSSENHAHASH FROM CONTA";

}  // namespace

std::string_view RoleName(Role role) {
  switch (role) {
    case Role::kAdministrator:
      return "administrator";
    case Role::kPlanner:
      return "planner";
    case Role::kReader:
      return "reader";
  }
  return "reader";
}

// The match is exact, case included: "planner" is found, "Planner" is not.
std::optional<Role> ParseRole(std::string_view name) {
  for (Role r : kRoles) {
    if (RoleName(r) == name) return r;
  }
  return std::nullopt;
}

// Letters are lowered by hand, ASCII only, so the result does not depend on the locale:
// "Ana.Souza" becomes "ana.souza". A login already normal comes back the same, so callers may
// normalise twice.
std::string NormalLogin(std::string_view login) {
  if (login.empty() || login.size() > 64) throw AccountError("a login has 1 to 64 characters");
  std::string out;
  for (char c : login) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '@' || c == '-';
    if (!ok) throw AccountError("a login is made of letters, digits and . _ @ - only");
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

void AccountStore::CheckTeams(const std::vector<std::string>& teams) {
  for (const std::string& team : teams) {
    bool found = false;
    db_.Query("SELECT 1 FROM EQUIPETRAB WHERE CDEQUIPETRAB = :T", {{"T", team}},
              [&](const platform::SqlRow&) { found = true; });
    if (!found) throw AccountError("there is no team \"" + team + "\"");
  }
}

// Needed because an UPDATE for an unknown login matches no row and succeeds silently.
void AccountStore::MustExist(const std::string& login) {
  bool found = false;
  db_.Query("SELECT 1 FROM CONTA WHERE CDLOGIN = :L", {{"L", login}},
            [&](const platform::SqlRow&) { found = true; });
  if (!found) throw AccountError("there is no account \"" + login + "\"");
}

void AccountStore::Add(const Account& account, const std::string& password_hash) {
  const std::string login = NormalLogin(account.login);
  CheckName(account.name);
  // The lock is taken before the login is looked up, so that no other writer can take the login
  // between the check and the INSERT.
  platform::SqlTransaction tx(db_, platform::SqlLock::Immediate);
  bool taken = false;
  db_.Query("SELECT 1 FROM CONTA WHERE CDLOGIN = :L", {{"L", login}},
            [&](const platform::SqlRow&) { taken = true; });
  if (taken) throw AccountError("the login \"" + login + "\" is taken");
  // Sorted first because std::unique drops only neighbouring duplicates: teams 2, 1, 2 become 1,
  // 2, 2 and then 1, 2, one row each.
  std::vector<std::string> teams = account.teams;
  std::sort(teams.begin(), teams.end());
  teams.erase(std::unique(teams.begin(), teams.end()), teams.end());
  CheckTeams(teams);
  // account.directory is not consulted: the account is a directory one only when password_hash is
  // kDirectoryMarker.
  db_.Execute(
      "INSERT INTO CONTA (CDLOGIN, NMCONTA, TPPAPEL, FLATIVA, DSSENHAHASH) "
      "VALUES (:L, :N, :R, :A, :H)",
      {{"L", login},
       {"N", account.name},
       {"R", std::string(RoleName(account.role))},
       {"A", account.active ? 1 : 0},
       {"H", password_hash}});
  for (const std::string& team : teams) {
    db_.Execute("INSERT INTO CONTAEQUIPE (CDLOGIN, CDEQUIPETRAB) VALUES (:L, :T)",
                {{"L", login}, {"T", team}});
  }
  tx.Commit();
}

std::vector<Account> AccountStore::List() {
  std::vector<Account> list;
  db_.Query(kSelect, {}, [&](const platform::SqlRow& r) { list.push_back(ReadAccount(r)); });
  // In byte order, whatever the database's collation.
  std::sort(list.begin(), list.end(),
            [](const Account& a, const Account& b) { return a.login < b.login; });
  // Maps a login to its position in the list, so it can be built only after the sort has fixed the
  // positions.
  std::unordered_map<std::string, size_t> at;
  for (size_t i = 0; i < list.size(); ++i) at.emplace(list[i].login, i);
  // One query for all the teams.
  db_.Query("SELECT CDLOGIN, CDEQUIPETRAB FROM CONTAEQUIPE", {}, [&](const platform::SqlRow& r) {
    // A team row whose login is not in the list is skipped.
    if (const auto it = at.find(r.Text(0)); it != at.end()) {
      list[it->second].teams.push_back(r.Text(1));
    }
  });
  for (Account& a : list) std::sort(a.teams.begin(), a.teams.end());
  return list;
}

// A malformed login throws AccountError; a well-formed one with no account gives an empty result.
std::optional<Account> AccountStore::Find(std::string_view login) {
  const std::string key = NormalLogin(login);
  std::optional<Account> found;
  db_.Query(std::string(kSelect) + " WHERE CDLOGIN = :L", {{"L", key}},
            [&](const platform::SqlRow& r) { found = ReadAccount(r); });
  if (found) {
    db_.Query("SELECT CDEQUIPETRAB FROM CONTAEQUIPE WHERE CDLOGIN = :L", {{"L", key}},
              [&](const platform::SqlRow& r) { found->teams.push_back(r.Text(0)); });
    std::sort(found->teams.begin(), found->teams.end());
  }
  return found;
}

// Each member that is set gets an UPDATE of its own, all under one commit. A change with no member
// set still requires the account to exist.
void AccountStore::Change(std::string_view login, const AccountChange& change) {
  const std::string key = NormalLogin(login);
  if (change.name) CheckName(*change.name);
  platform::SqlTransaction tx(db_, platform::SqlLock::Immediate);
  MustExist(key);
  if (change.name) {
    db_.Execute("UPDATE CONTA SET NMCONTA = :N WHERE CDLOGIN = :L",
                {{"N", *change.name}, {"L", key}});
  }
  if (change.role) {
    db_.Execute("UPDATE CONTA SET TPPAPEL = :R WHERE CDLOGIN = :L",
                {{"R", std::string(RoleName(*change.role))}, {"L", key}});
  }
  if (change.active) {
    db_.Execute("UPDATE CONTA SET FLATIVA = :A WHERE CDLOGIN = :L",
                {{"A", *change.active ? 1 : 0}, {"L", key}});
  }
  if (change.password_hash) {
    db_.Execute("UPDATE CONTA SET DSSENHAHASH = :H WHERE CDLOGIN = :L",
                {{"H", *change.password_hash}, {"L", key}});
  }
  // A deactivated account or a new password ends the sessions signed in before, on every
  // instance: each call looks its session up again.
  if ((change.active && !*change.active) || change.password_hash) EndSessionsOf(db_, key);
  tx.Commit();
}

// Withdrawals run before assignments, so a team named in both lists ends up assigned. Codes to
// withdraw are checked too: a mistyped one is refused instead of quietly matching nothing.
void AccountStore::ChangeTeams(std::string_view login, const std::vector<std::string>& add,
                               const std::vector<std::string>& remove) {
  const std::string key = NormalLogin(login);
  platform::SqlTransaction tx(db_, platform::SqlLock::Immediate);
  MustExist(key);
  CheckTeams(add);
  CheckTeams(remove);
  for (const std::string& team : remove) {
    db_.Execute("DELETE FROM CONTAEQUIPE WHERE CDLOGIN = :L AND CDEQUIPETRAB = :T",
                {{"L", key}, {"T", team}});
  }
  for (const std::string& team : add) {
    // Looked up inside the loop, so a team repeated in `add` finds the row its first mention
    // inserted and is not inserted again.
    bool assigned = false;
    db_.Query("SELECT 1 FROM CONTAEQUIPE WHERE CDLOGIN = :L AND CDEQUIPETRAB = :T",
              {{"L", key}, {"T", team}}, [&](const platform::SqlRow&) { assigned = true; });
    if (!assigned) {
      db_.Execute("INSERT INTO CONTAEQUIPE (CDLOGIN, CDEQUIPETRAB) VALUES (:L, :T)",
                  {{"L", key}, {"T", team}});
    }
  }
  tx.Commit();
}

namespace {
constexpr const char* kAnyAccountSql = "SELECT 1 FROM CONTA LIMIT 1";
}  // namespace

bool AccountStore::Any() {
  bool any = false;
  db_.Query(kAnyAccountSql, {}, [&](const platform::SqlRow&) { any = true; });
  return any;
}

// The flag is shared by the two callbacks because they run after this function has returned. With
// no account the row callback never runs and the answer stays false.
void AccountStore::QueueAny(std::function<void(bool)> answer) {
  auto any = std::make_shared<bool>(false);
  db_.Queue(
      kAnyAccountSql, {}, [any](const platform::SqlRow&) { *any = true; },
      [any, answer = std::move(answer)] { answer(*any); });
}

}  // namespace server
