// The import of an absences file (server/absence_file.h) into AUSENCIA: all or nothing.
// Every line is checked first, against the operators and the absences already stored
// and against the file's other lines; when any line is refused nothing is written and
// the report names each refused line. An absence is named by its operator, first and
// last day and kind: a line naming a stored one writes nothing (or only its changed
// hours a day), so the same file imported twice changes nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/sql/database.h"
#include "server/absence_file.h"

namespace server {

struct AbsenceImport {
  int added = 0;                     // absences new to the database
  int changed = 0;                   // stored absences whose hours a day the file changed
  int unchanged = 0;                 // lines that named a stored absence as it was
  std::vector<RefusedLine> refused;  // in line order; non-empty: nothing was written
};

// Checks and writes `bytes` in one write transaction of `db` (which must have none
// open). Throws EDatabaseError for a database failure (nothing written).
AbsenceImport ImportAbsences(platform::Database& db, std::string_view bytes);

// The report as the administrator reads it, one line each: the refused lines and
// "Nada foi gravado.", or what was written.
std::string ImportReportText(const AbsenceImport& report);

}  // namespace server
