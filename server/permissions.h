// Who may change which plan rows: a pure decision, so the service and its tests share it.
// An administrator changes any row, a planner only rows of the teams assigned to them, a
// reader none. Every role reads every team.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/accounts.h"

namespace server {

// Who makes a call. Without accounts in the database nobody signs in: `signed_in` false,
// `login` empty, and every call may do everything (the service as it always was).
struct Caller {
  bool signed_in = false;
  std::string login;  // lower case; empty when not signed in
  Role role = Role::kAdministrator;
  std::vector<std::string> teams;  // assigned teams, in code order
  // The client's address as the server saw it (empty when not over the network): where
  // the plan history says a change came from.
  std::string address;
};

// One change of a change log as far as teams go: the team of the row before the change
// (none for an insert) and after it (none for a delete).
struct TeamChange {
  std::optional<std::string_view> before, after;
};

// The team whose rows `caller` may not change among `changes`, or nothing when every
// change is allowed. The first refused team in change order (before, then after), so the
// message names one. A reader is refused any change: the first team named, or "" when the
// changes name none.
std::optional<std::string> RefusedTeam(const Caller& caller, std::span<const TeamChange> changes);

// The refusal's text for the planner.
std::string RefusedTeamMessage(const std::string& team);

}  // namespace server
