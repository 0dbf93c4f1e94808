#include "server/permissions.h"

#include <algorithm>

namespace server {

std::optional<std::string> RefusedTeam(const Caller& caller, std::span<const TeamChange> changes) {
  if (!caller.signed_in || caller.role == Role::kAdministrator) return std::nullopt;
  for (const TeamChange& c : changes) {
    for (const auto& team : {c.before, c.after}) {
      if (!team) continue;
      if (caller.role == Role::kReader) return std::string(*team);
      if (!std::binary_search(caller.teams.begin(), caller.teams.end(), *team)) {
        return std::string(*team);
      }
    }
  }
  if (caller.role == Role::kReader && !changes.empty()) return std::string();
  return std::nullopt;
}

std::string RefusedTeamMessage(const std::string& team) {
  if (team.empty()) return "Seu acesso permite apenas consultar o planejamento";
  return "Você não tem permissão para alterar o planejamento da equipe " + team;
}

}  // namespace server
