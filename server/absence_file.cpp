/*
 * Turns the bytes of an absences file into accepted and refused lines. ReadAbsenceFile converts
 * the whole text to UTF-8, cuts it into lines, splits each with Fields and checks the parts with
 * ReadDate, ReadHours and FindAbsenceKind. A bad line does not stop the reading, so one pass
 * gathers faults from the whole file, with one reason for each refused line.
 */
#include "server/absence_file.h"

#include <cstdio>

#include "platform/core/utf8.h"

namespace server {

using platform::TDateTime;

namespace {

// Windows-1252's characters for the bytes 0x80 to 0x9F (0: none); the others are
// Latin-1's.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string AsUtf8(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Tested on the whole text, not line by line: a single invalid sequence makes all of it be read
  // as Windows-1252.
  if (platform::IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  for (unsigned char c : bytes) {
    char32_t ch = c;
    // For example, 0x80 becomes the euro sign, and 0x81, which has no character, the replacement
    // mark U+FFFD.
    if (c >= 0x80 && c < 0xA0) ch = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : 0xFFFD;
    platform::AppendUtf8(out, ch);
  }
  return out;
}

// The fields of one line split at ';' outside quotes; a quote inside a quoted field is
// written twice.
std::vector<std::string> Fields(std::string_view line) {
  // Starts with one empty field, so n separators outside quotes give n + 1 fields, and a trailing
  // ';' gives an empty last one.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ';') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  for (std::string& f : fields) {
    while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.pop_back();
    size_t lead = 0;
    while (lead < f.size() && (f[lead] == ' ' || f[lead] == '\t')) ++lead;
    f.erase(0, lead);
  }
  return fields;
}

std::optional<TDateTime> ReadDate(const std::string& text) {
  int d = 0, m = 0, y = 0;
  char end = 0;
  // The extra %c catches trailing text: a date alone converts exactly three items, while
  // "04/03/2024x" converts four and is refused.
  if (std::sscanf(text.c_str(), "%2d/%2d/%4d%c", &d, &m, &y, &end) != 3) return std::nullopt;
  if (text.size() < 8 || y < 1900 || !platform::IsValidDate(y, m, d)) return std::nullopt;
  return platform::EncodeDate(y, m, d);
}

std::optional<double> ReadHours(std::string text) {
  for (char& c : text) {
    if (c == ',') c = '.';
  }
  // Only digits and a single point may pass, which keeps signs, exponents and words such as "nan"
  // away from sscanf.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.')) {
    return std::nullopt;
  }
  double h = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%lf%c", &h, &end) != 1 || !(h > 0) || h > 24) {
    return std::nullopt;
  }
  return h;
}

// A mistyped date such as "4/3/24" holds digits, so its line is refused instead of being skipped
// as a header.
bool IsHeader(const std::vector<std::string>& fields) {
  return fields.size() >= 2 && !ReadDate(fields[1]) && !planning::FindAbsenceKind(fields[1]) &&
         fields[1].find_first_of("0123456789") == std::string::npos;
}

std::string KindNames() {
  std::string names;
  const auto kinds = planning::AbsenceKinds();
  for (size_t i = 0; i < kinds.size(); ++i) {
    names += i == 0 ? "" : (i + 1 == kinds.size() ? " ou " : ", ");
    names += kinds[i].label;
  }
  return names;
}

}  // namespace

std::string BrazilianDate(TDateTime date) {
  int y = 0, m = 0, d = 0;
  platform::DecodeDate(date, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", d, m, y);
  return text;
}

AbsenceFile ReadAbsenceFile(std::string_view bytes) {
  const std::string text = AsUtf8(bytes);
  AbsenceFile out;
  int number = 0;
  size_t at = 0;
  // A text ending in a line break gives one last empty line, with `at` equal to the size, which
  // the blank test skips.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    // Counted before any line is skipped, so the numbers in the reasons match the file itself.
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Separators count as blank here, so an empty spreadsheet row such as ";;;;" is skipped, not
    // refused.
    if (line.find_first_not_of(" \t;") == std::string_view::npos) continue;
    const std::vector<std::string> f = Fields(line);
    if (out.lines.empty() && out.refused.empty() && IsHeader(f)) continue;
    const auto refuse = [&](std::string reason) {
      out.refused.push_back({number, "linha " + std::to_string(number) + ": " + reason});
    };
    if (f.size() < 4 || f.size() > 5) {
      refuse(
          "são esperados 4 ou 5 campos separados por ';' (operador;início;fim;tipo;horas "
          "por dia), não " +
          std::to_string(f.size()));
      continue;
    }
    AbsenceLine a;
    a.line = number;
    a.op = f[0];
    const auto first = ReadDate(f[1]);
    const auto last = ReadDate(f[2]);
    const planning::AbsenceKindInfo* kind = planning::FindAbsenceKind(f[3]);
    // The first fault found is the one reported. The order matters: the dates are dereferenced
    // only after both are known to be present.
    if (a.op.empty()) {
      refuse("o operador não foi informado");
    } else if (!first || !last) {
      refuse("a data \"" + (first ? f[2] : f[1]) + "\" não é uma data dd/mm/aaaa válida");
    } else if (*last < *first) {
      refuse("o fim (" + f[2] + ") é anterior ao início (" + f[1] + ")");
    } else if (!kind) {
      refuse("o tipo \"" + f[3] + "\" não é " + KindNames());
    } else if (f.size() == 5 && !f[4].empty() && !ReadHours(f[4])) {
      refuse("as horas por dia \"" + f[4] + "\" não são um número maior que 0 e até 24");
    } else {
      a.first = *first;
      a.last = *last;
      a.kind = kind->kind;
      if (f.size() == 5 && !f[4].empty()) a.hours_a_day = ReadHours(f[4]);
      out.lines.push_back(std::move(a));
    }
  }
  return out;
}

}  // namespace server
