// A factory's history for load runs: 1,000 operators in 25 teams planned and working
// for a number of months up to today's, so that a database of 1, 12 or 60 months
// differs only in how much history it holds. Every month looks alike: each operator
// plans three processes (40 + 30 + 20 %) and books two worked-hours rows on every
// weekday.
#pragma once

#include <string>

#include "platform/core/datetime.h"
#include "platform/sql/database.h"

namespace bench {

struct HistoryShape {
  int teams = 25;
  int operators_per_team = 40;
  int months = 1;  // ending with today's month
};

struct HistoryCounts {
  long operators = 0, plans = 0, worked = 0, history = 0, absences = 0;
};

// Creates the schema of the first release, fills the empty database and then brings
// it up to date with the server's migrations (their indexes and sums), then writes
// each plan line's insert into the plan history and a year of absences for every
// operator (whatever the months of plans), with dated schedules for one in ten. Operators are
// "H0001".."H1000", teams "HT01".."HT25", leaf processes "HP01".."HP64" with tree codes "aabbcc".
// Throws EDatabaseError.
HistoryCounts FillHistory(platform::Database& db, platform::TDateTime today,
                          const HistoryShape& shape);

// The codes FillHistory uses.
std::string HistoryOperator(int i);  // 1-based
std::string HistoryTeam(int i);      // 1-based
std::string HistoryProcess(int i);   // 1-based, leaf processes
std::string HistoryTree(int i);      // the tree code of HistoryProcess(i)

}  // namespace bench
