// The absences file the HR system exports, read without the database: one absence a
// line, fields separated by ';' as Brazilian spreadsheets write them,
//
//   operador;início;fim;tipo[;horas por dia]
//   OP0001;04/03/2024;15/03/2024;Férias
//   OP0002;18/03/2024;22/03/2024;Treinamento;2,5
//
// dates dd/mm/yyyy, the kind by its name or code (planning/absence_kinds.h), the hours a
// day of a part-day absence with a decimal comma (empty or left out: the whole day). A
// first line that names the columns is skipped, blank lines too; a field may be quoted
// ("..."). The text is UTF-8, or Windows-1252 when it is not valid UTF-8; a byte-order
// mark is dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "planning/absence_kinds.h"
#include "platform/core/datetime.h"

namespace server {

struct AbsenceLine {
  int line = 0;  // its number in the file, from 1
  std::string op;
  platform::TDateTime first, last;
  planning::AbsenceKind kind = planning::AbsenceKind::Other;
  std::optional<double> hours_a_day;
};

struct RefusedLine {
  int line = 0;
  std::string reason;  // in Portuguese, for the administrator
};

struct AbsenceFile {
  std::vector<AbsenceLine> lines;
  std::vector<RefusedLine> refused;  // in line order
};

// Reads the file's bytes. Each line that is not an absence (a field missing or wrong, an
// end before its start) is refused with its reason; the others are read as they are
// (whether the operator exists, or overlaps, is the import's to say).
AbsenceFile ReadAbsenceFile(std::string_view bytes);

// "dd/mm/yyyy" of a date.
std::string BrazilianDate(platform::TDateTime date);

}  // namespace server
