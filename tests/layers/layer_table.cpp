/*
 * Parses the layer table of docs/architecture.md into a map from folder to the folders and
 * libraries its row names, and answers questions against that map. Callers parse once and pass the
 * table to the lookups, which keep no state of their own. Paths and headers are matched by how
 * they begin, so relative paths with forward slashes are needed.
 */
#include "layer_table.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace layers {

const std::vector<Library>& Libraries() {
  static const std::vector<Library> list = {
      {"Qt", {"Q", "qt"}},
      {"Boost", {"boost/"}},
      {"JSON", {"nlohmann/"}},
      {"SOCI", {"soci/"}},
      {"SQLite", {"sqlite3.h"}},
      {"libpq", {"libpq-fe.h", "postgresql/"}},
      {"libxlsxwriter", {"xlsxwriter.h", "xlsxwriter/"}},
      {"libsodium", {"sodium.h", "sodium/"}},
      {"ICU", {"unicode/"}},
      {"OpenSSL", {"openssl/"}},
      {"OpenLDAP", {"ldap.h", "lber.h"}},
  };
  return list;
}

// The match is case-sensitive and the first hit in list order wins: nlohmann/json.hpp gives JSON,
// while vector gives nullopt.
std::optional<std::string> LibraryOf(const std::string& header) {
  for (const Library& l : Libraries()) {
    for (const std::string& p : l.prefixes) {
      if (header.starts_with(p)) return l.name;
    }
  }
  return std::nullopt;
}

namespace {

// The backticked names of a table cell, or its plain comma-separated words.
std::set<std::string> Names(const std::string& cell) {
  std::set<std::string> out;
  std::stringstream in(cell);
  std::string item;
  while (std::getline(in, item, ',')) {
    item.erase(std::remove_if(item.begin(), item.end(), [](char c) { return c == '`'; }),
               item.end());
    const size_t b = item.find_first_not_of(' ');
    // A blank cell yields an empty set, not a set holding an empty name.
    if (b == std::string::npos) continue;
    out.insert(item.substr(b, item.find_last_not_of(' ') - b + 1));
  }
  return out;
}

}  // namespace

Table LayerTable(const std::filesystem::path& root) {
  std::ifstream in(root / "docs/architecture.md");
  std::string line;
  bool in_section = false;
  Table table;
  // The first cell must be in backticks, which keeps the heading and separator rows out.
  const std::regex row(R"(^\| `([^`]+)` \|([^|]*)\|([^|]*)\|$)");
  while (std::getline(in, line)) {
    if (line.starts_with("### ")) in_section = line == "### The layer table";
    if (line.starts_with("## ")) in_section = false;
    std::smatch m;
    if (in_section && std::regex_match(line, m, row)) {
      table[m[1]] = Layer{Names(m[2]), Names(m[3])};
    }
  }
  return table;
}

std::optional<std::string> FolderOf(const Table& table, const std::string& path) {
  std::optional<std::string> best;
  for (const auto& [folder, layer] : table) {
    // The added slash keeps platform/uix/a.h out of platform/ui.
    if (path.starts_with(folder + "/") && (!best || folder.size() > best->size())) best = folder;
  }
  return best;
}

std::set<std::string> Below(const Table& table, const std::string& folder) {
  std::set<std::string> below;
  std::vector<std::string> todo = {folder};
  while (!todo.empty()) {
    const std::string f = todo.back();
    todo.pop_back();
    const auto row = table.find(f);
    if (row == table.end()) continue;
    for (const std::string& used : row->second.folders) {
      // Queueing a name only on its first insertion ends the walk even when rows name each other
      // in a circle; `folder` is then in its own result.
      if (below.insert(used).second) todo.push_back(used);
    }
  }
  return below;
}

}  // namespace layers
