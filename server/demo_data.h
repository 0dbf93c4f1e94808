// A realistic demonstration set for an empty database: six work teams of 5 to 40
// operators, a three-level process tree with 60 processes on the deepest level,
// Brazilian national holidays around today's year, plans for today's month and the
// three before it, and worked hours for those months up to yesterday. The same today
// always gives the same data.
#pragma once

#include "platform/core/datetime.h"
#include "platform/sql/database.h"

namespace server {

struct DemoCounts {
  int teams = 0, operators = 0, processes = 0, holidays = 0, plans = 0, worked = 0;
};

// Fills the tables in one transaction. Throws platform::Exception, writing nothing,
// when any of the service's tables already holds rows.
DemoCounts FillDemoData(platform::Database& db, platform::TDateTime today);

// The Brazilian national holidays of a year, with their names, in date order: the
// fixed ones, and Carnival, Good Friday and Corpus Christi from Easter.
struct Holiday {
  platform::TDateTime date;
  const char* name;
};
std::vector<Holiday> BrazilianHolidays(int year);

}  // namespace server
