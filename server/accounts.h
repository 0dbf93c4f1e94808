// Accounts of the planning service: who may use it and how far. An administrator may do
// everything, accounts included; a planner reads every team and writes the plans of the
// teams assigned to them (rows of their own, CONTAEQUIPE); a reader only reads. A local
// account keeps an argon2id hash of its password, never the password; a directory
// account keeps kDirectoryMarker there instead, its password being checked by the
// directory (server/directory.h).
//
// AccountStore is the one place that reads and writes CONTA and CONTAEQUIPE. Every
// change is one transaction; bad input throws AccountError naming the fault and writes
// nothing.
#pragma once

#include <functional>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/sql/database.h"

namespace server {

enum class Role { kAdministrator, kPlanner, kReader };

// Stored in place of a password hash: the account signs in through the directory. No
// argon2id string can be it (they all begin "$argon2id$"), so it never verifies as a
// local password, on any version of the service.
inline constexpr std::string_view kDirectoryMarker = "!directory";

// "administrator", "planner", "reader": the stored and typed names.
std::string_view RoleName(Role role);
std::optional<Role> ParseRole(std::string_view name);

struct Account {
  std::string login;  // lower case
  std::string name;   // the display name
  Role role = Role::kReader;
  bool active = true;
  std::vector<std::string> teams;  // team codes assigned, in code order
  bool directory = false;          // signs in through the directory
};

class AccountError : public platform::Exception {
  using Exception::Exception;
};

// Only these change; an unset member is left as it is.
struct AccountChange {
  std::optional<std::string> name;
  std::optional<Role> role;
  std::optional<bool> active;
  std::optional<std::string> password_hash;  // or kDirectoryMarker
};

class AccountStore {
 public:
  // The connection must outlive the store and carry the current schema.
  explicit AccountStore(platform::Database& db) : db_(db) {}

  // Adds a new account with its teams; `password_hash` is kDirectoryMarker for a
  // directory account. Refused: a login already there (in any case) or
  // not made of letters, digits and . _ @ - (at most 64); an empty or over-long name or
  // one with control characters; a team that does not exist.
  void Add(const Account& account, const std::string& password_hash);

  // Every account, by login; or one, or nothing.
  std::vector<Account> List();
  std::optional<Account> Find(std::string_view login);

  // Refused for an unknown login, and for the values Add refuses. Deactivating the
  // account or giving it a new password ends its sessions.
  void Change(std::string_view login, const AccountChange& change);

  // Assigns (`add`) and withdraws (`remove`) teams; assigning one already assigned, or
  // withdrawing one not assigned, changes nothing. Refused for an unknown login or team.
  void ChangeTeams(std::string_view login, const std::vector<std::string>& add,
                   const std::vector<std::string>& remove);

  // True when the database holds at least one account, active or not.
  bool Any();
  // Any, queued to go with the connection's next statement (platform::Database::Queue):
  // `answer` gets what Any would return, before that statement's rows are read.
  void QueueAny(std::function<void(bool)> answer);

 private:
  void CheckTeams(const std::vector<std::string>& teams);
  void MustExist(const std::string& login);

  platform::Database& db_;
};

// The login as stored (lower case) or, when it is not a valid login, AccountError.
std::string NormalLogin(std::string_view login);

}  // namespace server
