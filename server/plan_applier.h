// PlanApplier: writes the changes of an operator-plan change packet to PLANOPER,
// checking every rule first. Used inside one transaction that the caller commits only
// when Finish() returns; any ServiceRefusal leaves the caller to roll back, so a delta
// is applied whole or not at all.
//
// Each change is checked against the rows as the earlier changes of the same delta
// left them, in the order the changes were made.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/packet.h"
#include "platform/sql/database.h"
#include "server/permissions.h"
#include "server/plan_history.h"

namespace server {

// The sum of the whole-number readings of an operator-month's percentages; the largest
// int64 when a stored value is not finite or beyond 1e15 (never stored by the service).
int64_t WholeSum(std::span<const double> percents);

// The teams each change of an operator-plan packet touches: its row's team before (none
// for an insert) and after (none for a delete), as the packet gives them; an update or
// delete whose row's team differs from the stored one is refused later as changed by
// another user. Views into `delta`. BadArguments when the packet lacks the team column.
std::vector<TeamChange> PlanTeamChanges(const platform::ChangePacket& delta);

class PlanApplier : public platform::DeltaVisitor {
 public:
  // `today` is the service's current date. The database must have an open write
  // transaction for the applier's lifetime. Every change written is recorded in
  // `history`, with what was stored before it and what it stored.
  PlanApplier(platform::Database& db, platform::TDateTime today, PlanHistory& history);

  // Checks the packet's columns (BadArguments when a needed one is missing or of the
  // wrong type), then locks every operator the packet names, in code order, so two
  // writers of one operator take turns and never deadlock over operators.
  void Prepare(const platform::ChangePacket& delta);

  void OnInsert(const platform::Row& row) override;
  void OnUpdate(const platform::Row& old, const platform::Row& row) override;
  void OnDelete(const platform::Row& old) override;

  // Checks the percentage budget of every operator-month the changes touched.
  void Finish();

 private:
  struct PlanKey {
    std::optional<std::string> op, process;
    std::optional<platform::TDateTime> month;
  };
  struct PlanValues {
    PlanKey key;
    std::optional<std::string> team;
    std::optional<double> percent;
  };

  PlanValues Read(const platform::Row& row) const;
  void CheckCommon(const PlanValues& v);
  void CheckNewValues(const PlanValues& v);
  // The stored team and percentage of a key, if a row exists.
  std::optional<std::pair<std::string, double>> Stored(const PlanKey& key);
  // The stored team and percentage of the row `old` names, which must be as `old` says.
  std::pair<std::string, double> CheckUnchanged(const PlanValues& old);
  static PlanHistory::Line LineOf(const PlanKey& key, const std::string& team);

  platform::Database& db_;
  PlanHistory& history_;
  platform::TDateTime today_;
  platform::TDateTime month_;  // first day of today's month
  std::optional<bool> working_today_;
  int op_ = -1, month_col_ = -1, process_ = -1, team_ = -1, percent_ = -1;
  std::set<std::string> operators_;                   // known operators, locked by Prepare
  std::set<std::pair<std::string, double>> touched_;  // operator, month
};

}  // namespace server
