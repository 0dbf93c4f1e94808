// Reading back what the workbook writers saved: a folder of its own for one test, and
// the parts of an XLSX package (a zip file of XML parts) as the office programs read
// them, through unzip and python3's zip and XML modules.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with what it holds.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sheet-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) {
      out.push_back(e.path().filename());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::filesystem::path path_;
};

// What `command` prints on its standard output.
inline std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  return out;
}

// One part of an XLSX package; empty when there is no such part.
inline std::string XlsxPart(const std::filesystem::path& xlsx, const std::string& name) {
  return Shell("unzip -p '" + xlsx.string() + "' '" + name + "' 2>/dev/null");
}

// What an XML parser finds wrong in the parts of an XLSX package, one line a part;
// empty when the package opens and every part is well-formed XML.
inline std::string XlsxXmlFaults(const std::filesystem::path& xlsx) {
  const std::string out = Shell(
      "python3 -c '\n"
      "import sys, zipfile, xml.etree.ElementTree as E\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for n in z.namelist():\n"
      "  try: E.fromstring(z.read(n))\n"
      "  except E.ParseError as e: print(n, e)\n"
      "print(\"parsed\", len(z.namelist()))\n"
      "' '" +
      xlsx.string() + "' 2>&1");
  return out.rfind("parsed ", 0) == 0 ? "" : out;
}

}  // namespace testsupport
