// The layering of the source tree against the layer table of docs/architecture.md: every
// source file belongs to a folder of the table, and includes only its own folder's
// headers, those of the folders its row names, and the outside libraries its row names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = PLANNER_SOURCE_DIR;

// The folders that hold the program's sources (tests, benches and fuzzers may reach any
// layer).
const char* const kSourceFolders[] = {"platform", "framework", "planning", "protocol", "client",
                                      "screen",   "module",    "server",   "host"};

// An outside library's headers, by how an include of them begins.
struct Library {
  const char* name;
  std::vector<std::string> prefixes;
};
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

std::optional<std::string> LibraryOf(const std::string& header) {
  for (const Library& l : Libraries()) {
    for (const std::string& p : l.prefixes) {
      if (header.starts_with(p)) return l.name;
    }
  }
  return std::nullopt;
}

struct Layer {
  std::set<std::string> folders;    // project folders it may include
  std::set<std::string> libraries;  // outside libraries it may include
};

// The backticked names of a table cell, or its plain comma-separated words.
std::set<std::string> Names(const std::string& cell) {
  std::set<std::string> out;
  std::stringstream in(cell);
  std::string item;
  while (std::getline(in, item, ',')) {
    item.erase(std::remove_if(item.begin(), item.end(), [](char c) { return c == '`'; }),
               item.end());
    const size_t b = item.find_first_not_of(' ');
    if (b == std::string::npos) continue;
    out.insert(item.substr(b, item.find_last_not_of(' ') - b + 1));
  }
  return out;
}

// The rows of the table under "### The layer table".
std::map<std::string, Layer> LayerTable() {
  std::ifstream in(kRoot / "docs/architecture.md");
  std::string line;
  bool in_section = false;
  std::map<std::string, Layer> table;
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

// The longest folder of the table that `path` (relative to the root) lies in.
std::optional<std::string> FolderOf(const std::map<std::string, Layer>& table,
                                    const std::string& path) {
  std::optional<std::string> best;
  for (const auto& [folder, layer] : table) {
    if (path.starts_with(folder + "/") && (!best || folder.size() > best->size())) best = folder;
  }
  return best;
}

TEST(Layers, TheTableNamesKnownFoldersAndLibraries) {
  const auto table = LayerTable();
  ASSERT_FALSE(table.empty()) << "no layer table in docs/architecture.md";
  for (const auto& [folder, layer] : table) {
    EXPECT_TRUE(fs::is_directory(kRoot / folder)) << folder;
    for (const std::string& f : layer.folders)
      EXPECT_TRUE(table.contains(f)) << folder << ": " << f;
    for (const std::string& l : layer.libraries) {
      EXPECT_TRUE(std::any_of(Libraries().begin(), Libraries().end(),
                              [&](const Library& known) { return l == known.name; }))
          << folder << ": " << l;
    }
  }
}

TEST(Layers, EveryIncludeIsAllowedByItsFoldersRow) {
  const auto table = LayerTable();
  ASSERT_FALSE(table.empty());
  const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  for (const char* top : kSourceFolders) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string file = fs::relative(entry.path(), kRoot).generic_string();
      const std::optional<std::string> folder = FolderOf(table, file);
      if (!folder) {
        ADD_FAILURE() << file << " lies in no folder of the layer table";
        continue;
      }
      const Layer& layer = table.at(*folder);
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string header = m[2];
        const std::string where = file + ":" + std::to_string(n) + ": " + header;
        if (m[1] == "\"") {
          if (header.find('/') == std::string::npos) continue;  // beside the file
          const std::optional<std::string> used = FolderOf(table, header);
          if (!used) {
            ADD_FAILURE() << where << " is of no folder of the layer table";
          } else if (*used != *folder && !layer.folders.contains(*used)) {
            ADD_FAILURE() << where << ": " << *folder << " may not include " << *used;
          }
        } else if (const std::optional<std::string> library = LibraryOf(header)) {
          EXPECT_TRUE(layer.libraries.contains(*library))
              << where << ": " << *folder << " may not include " << *library;
        }
      }
    }
  }
}

}  // namespace
