// The layering of the source tree against the layer table of docs/architecture.md: every
// source file belongs to a folder of the table, and includes only its own folder's
// headers, those of the folders its row names, and the outside libraries its row names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "layer_table.h"

namespace {

using layers::FolderOf;
using layers::Layer;
using layers::Libraries;
using layers::Library;
using layers::LibraryOf;

namespace fs = std::filesystem;

const fs::path kRoot = PLANNER_SOURCE_DIR;

// The folders that hold the program's sources (tests, benches and fuzzers may reach any
// layer).
const char* const kSourceFolders[] = {"platform", "framework", "planning", "protocol", "client",
                                      "screen",   "module",    "server",   "host"};

TEST(Layers, TheTableNamesKnownFoldersAndLibraries) {
  const auto table = layers::LayerTable(kRoot);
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
  const auto table = layers::LayerTable(kRoot);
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
