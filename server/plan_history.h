// PlanHistory: the record of every accepted change to a plan line (PLANHIST), written
// by the service in the transaction of the change itself, so the record and the plan
// are committed together or not at all. The service only ever adds rows; an
// administrator trims old months with plain SQL (docs/server.md).
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/core/datetime.h"
#include "platform/sql/database.h"
#include "server/permissions.h"

namespace server {

// The moment `t` on the service's clock in its local time zone, to the second, with
// the zone's offset: "2024-03-15 14:05:09-03:00".
std::string HistoryMoment(std::chrono::system_clock::time_point t);

// What a history row says happened to the line.
enum class PlanChange { Insert, Change, Delete };
const char* PlanChangeName(PlanChange c);  // "insert", "change", "delete"

class PlanHistory {
 public:
  // One moment for every row of a write. `db` must have the write's transaction open.
  PlanHistory(platform::Database& db, Caller caller, std::string moment);

  struct Line {
    std::string op, process, team;
    platform::TDateTime month;
  };
  // Adds the row of one change of `line`, with the percentage stored before (none for
  // an insert) and after (none for a delete), and the operator's and process's names
  // and the process's tree code as they are now.
  void Record(PlanChange what, const Line& line, std::optional<double> before,
              std::optional<double> after);

 private:
  platform::Database& db_;
  Caller caller_;
  std::string moment_;
};

}  // namespace server
