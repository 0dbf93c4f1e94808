// CSV: the rows of one sheet as text for any spreadsheet or script.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/sheet/atomic_file.h"
#include "platform/sheet/sheet_texts.h"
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

// Whether `text` is a plain number: a sign at most, digits, and one decimal point or
// comma at most, followed by a digit.
bool PlainNumber(const std::string& text) {
  size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  bool digits = false, separator = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if ((c == ',' || c == '.') && !separator && i + 1 < text.size()) {
      separator = true;
    } else {
      return false;
    }
  }
  return digits;
}

// A spreadsheet takes a cell beginning with one of these for a formula, even one
// written by another system into a name: such a text gets an apostrophe before it,
// which makes it a text there. A plain number ("-12,5") is no formula and stays as it
// is, so that it stays a number.
std::string Neutralised(const std::string& text) {
  if (text.empty() || std::string_view("=+-@\t\r").find(text[0]) == std::string_view::npos ||
      PlainNumber(text)) {
    return text;
  }
  return "'" + text;
}

std::string TextField(const std::string& plain, const std::string& list) {
  const std::string text = Neutralised(plain);
  if (text.find(list) == std::string::npos && text.find_first_of("\"\r\n") == std::string::npos) {
    return text;
  }
  std::string out = "\"";
  for (char c : text) {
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
    if (!out) throw Exception(std::string(texts::kNotOpened));
    out << "\xEF\xBB\xBF";
    for (const std::vector<Cell>& row : sheet.rows) {
      for (size_t i = 0; i < row.size(); ++i) {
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
    out.flush();
    if (!out) throw Exception(std::string(texts::kNotWritten));
  }
  file.Commit();
}

}  // namespace platform::sheet
