// Sheet names and cell names.
#include <string_view>

#include "platform/sheet/workbook.h"
#include "platform/sheet/xml_text.h"

namespace platform::sheet {

namespace {

constexpr size_t kMaxSheetName = 31;

// Changes ASCII letters only; the bytes of multi-byte UTF-8 characters pass through unchanged.
std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Cuts `s` to at most `chars` code points.
std::string CutChars(const std::string& s, size_t chars) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only first bytes are counted and
    // the cut falls just before one.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == chars) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}

}  // namespace

std::string SheetName(const std::string& wanted, const std::vector<std::string>& taken) {
  std::string base;
  // Characters XML cannot hold would make the package unreadable: blanks as well.
  for (char c : XmlAllowedText(wanted, " ")) {
    base += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : ' ';
  }
  // A name may not begin or end with an apostrophe either.
  while (!base.empty() && (base.front() == '\'' || base.front() == ' ')) base.erase(0, 1);
  while (!base.empty() && (base.back() == '\'' || base.back() == ' ')) base.pop_back();
  if (base.empty()) base = "Planilha";
  auto free = [&](const std::string& name) {
    for (const std::string& t : taken) {
      if (Lower(t) == Lower(name)) return false;
    }
    return true;
  };
  std::string name = CutChars(base, kMaxSheetName);
  for (int n = 2; !free(name); ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    name = CutChars(base, kMaxSheetName - suffix.size()) + suffix;
  }
  return name;
}

std::string ColumnName(int column) {
  std::string out;
  // There is no zero digit, hence the c - 1. Column 27 starts as 28, giving 'B' and then c = 1,
  // which gives 'A' in front: "AB".
  for (int c = column + 1; c > 0; c = (c - 1) / 26) {
    out.insert(out.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return out;
}

std::string CellName(int row, int column) { return ColumnName(column) + std::to_string(row + 1); }

CsvSeparators CsvSeparators::ForDecimal(const std::string& decimal) {
  return {decimal, decimal == "," ? ";" : ","};
}

}  // namespace platform::sheet
