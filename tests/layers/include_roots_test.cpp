// The layering as the compiler enforces it: each layer's sources compile against an
// include root that holds only its own folder and the folders below it in the layer
// table (cmake/Layers.cmake). Each probe preprocesses a one-line source with the exact
// command a layer's own file compiles with (compile_commands.json): a header of the
// layer's own folder is found; a header of any folder not below it in the table (above
// it, beside it, or inside it, as platform/ui/qt lies inside platform/ui) is not.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "layer_table.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = PLANNER_SOURCE_DIR;
const fs::path kBuild = PLANNER_BINARY_DIR;

// How one of a layer's own sources is compiled.
struct Compile {
  std::string directory;
  std::string command;
  std::string file;
};

// One compile command per table folder, taken from a source file of that folder.
std::map<std::string, Compile> CommandsByFolder(const layers::Table& table) {
  std::ifstream in(kBuild / "compile_commands.json");
  const nlohmann::json all = nlohmann::json::parse(in);
  std::map<std::string, Compile> out;
  for (const nlohmann::json& e : all) {
    const std::string file = e.at("file").get<std::string>();
    const std::string rel = fs::relative(file, kRoot).generic_string();
    const std::optional<std::string> folder = layers::FolderOf(table, rel);
    if (folder && !out.contains(*folder)) {
      out[*folder] = {e.at("directory").get<std::string>(), e.at("command").get<std::string>(),
                      file};
    }
  }
  return out;
}

// A header lying in `folder` itself (not in a folder of the table inside it).
std::string HeaderOf(const std::string& folder) {
  std::vector<std::string> headers;
  for (const auto& e : fs::directory_iterator(kRoot / folder)) {
    if (e.is_regular_file() && e.path().extension() == ".h") {
      headers.push_back(folder + "/" + e.path().filename().string());
    }
  }
  std::sort(headers.begin(), headers.end());
  return headers.empty() ? std::string() : headers.front();
}

struct Probe {
  bool ok = false;
  std::string output;
};

class IncludeRoots : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/planner-include-roots.XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Preprocesses `#include "header"` with the compile's command, its output discarded.
  Probe Preprocess(const Compile& c, const std::string& header) {
    const fs::path source = dir_ / "probe.cpp";
    std::ofstream(source) << "#include \"" << header << "\"\n";
    std::string command = c.command;
    const std::string tail = " -c " + c.file;
    if (!command.ends_with(tail)) return {false, "unexpected compile command: " + command};
    command.replace(command.size() - tail.size(), tail.size(), " -E " + source.string());
    const size_t o = command.find(" -o ");
    if (o != std::string::npos) {
      const size_t end = command.find(' ', o + 4);
      command.replace(o, end - o, " -o /dev/null");
    }
    const std::string shell = "cd '" + c.directory + "' && " + command + " 2>&1";
    Probe p;
    FILE* out = popen(shell.c_str(), "r");
    if (out == nullptr) return {false, "popen failed"};
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, out)) p.output.append(buf, n);
    const int status = pclose(out);
    p.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return p;
  }

  fs::path dir_;
};

bool SaysNotFound(const Probe& p, const std::string& header) {
  return p.output.find(header) != std::string::npos &&
         (p.output.find("No such file") != std::string::npos ||
          p.output.find("file not found") != std::string::npos);
}

TEST_F(IncludeRoots, ALayerFindsItsOwnHeadersAndNoneOfTheLayersNotBelowIt) {
  const layers::Table table = layers::LayerTable(kRoot);
  ASSERT_FALSE(table.empty());
  const std::map<std::string, Compile> commands = CommandsByFolder(table);
  for (const auto& [folder, layer] : table) {
    SCOPED_TRACE(folder);
    const auto c = commands.find(folder);
    ASSERT_NE(c, commands.end()) << "no source of " << folder << " in compile_commands.json";
    const std::string own = HeaderOf(folder);
    ASSERT_FALSE(own.empty()) << folder << " has no header";
    const Probe found = Preprocess(c->second, own);
    EXPECT_TRUE(found.ok) << own << " not found from its own layer:\n" << found.output;

    const std::set<std::string> below = layers::Below(table, folder);
    for (const auto& [other, unused] : table) {
      if (other == folder || below.contains(other)) continue;
      const std::string header = HeaderOf(other);
      const Probe p = Preprocess(c->second, header);
      EXPECT_FALSE(p.ok) << folder << " may include " << header
                         << ", but its row in the layer table does not reach " << other;
      if (!p.ok) {
        EXPECT_TRUE(SaysNotFound(p, header)) << header << ":\n" << p.output;
      }
    }
  }
}

}  // namespace
