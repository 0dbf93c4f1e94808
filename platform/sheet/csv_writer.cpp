// CSV: the rows of one sheet as text for any spreadsheet or script.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/core/exceptions.h"
#include "platform/sheet/atomic_file.h"
#include "platform/sheet/workbook.h"

namespace platform::sheet {

namespace {

// Six decimals are printed and then trimmed: 1234.5 becomes "1234.500000", then "1234.5", and
// "1234,5" with a decimal comma. Infinity and NaN give an empty field.
std::string NumberText(double value, const std::string& decimal) {
  if (!std::isfinite(value)) return {};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", value);
  std::string s = buffer;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  // A tiny negative such as -0.0000001 rounds to "-0.000000" and is trimmed to "-0".
  if (s == "-0") s = "0";
  const size_t dot = s.find('.');
  if (dot != std::string::npos) s.replace(dot, 1, decimal);
  return s;
}

std::string TextField(const std::string& text, const std::string& list) {
  if (text.find(list) == std::string::npos && text.find_first_of("\"\r\n") == std::string::npos) {
    return text;
  }
  std::string out = "\"";
  for (char c : text) {
    // Doubling the quote turns 5" disc into "5"" disc".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

void SaveCsv(const Sheet& sheet, const CsvSeparators& separators,
             const std::filesystem::path& path) {
  AtomicFile file(path);
  {
    std::ofstream out(file.TempPath(), std::ios::binary | std::ios::trunc);
    if (!out) throw Exception("the file could not be opened for writing");
    out << "\xEF\xBB\xBF";
    for (const std::vector<Cell>& row : sheet.rows) {
      for (size_t i = 0; i < row.size(); ++i) {
        // The separator is written before an empty cell too, so later cells keep their column.
        if (i > 0) out << separators.list;
        const Cell& c = row[i];
        if (const auto* text = std::get_if<std::string>(&c.value)) {
          out << TextField(*text, separators.list);
        } else if (const auto* number = std::get_if<double>(&c.value)) {
          out << NumberText(*number, separators.decimal);
        }
      }
      out << "\r\n";
    }
    // Buffered output may fail only when flushed, so the state is tested after it. Throwing here
    // skips Commit, and the destructor of `file` removes the temporary file. The inner block
    // closes the stream before the rename.
    out.flush();
    if (!out) throw Exception("the file could not be written completely");
  }
  file.Commit();
}

}  // namespace platform::sheet
