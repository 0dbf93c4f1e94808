// The layer table of docs/architecture.md as the layering tests read it: which project
// folders and outside libraries each folder may include.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace layers {

// An outside library's headers, by how an include of them begins.
struct Library {
  const char* name;
  std::vector<std::string> prefixes;
};
const std::vector<Library>& Libraries();

// The outside library `header` (as written in an #include) belongs to, if any.
std::optional<std::string> LibraryOf(const std::string& header);

struct Layer {
  std::set<std::string> folders;    // project folders it may include
  std::set<std::string> libraries;  // outside libraries it may include
};
using Table = std::map<std::string, Layer>;

// The rows of the table under "### The layer table" of `root`/docs/architecture.md;
// empty when there is none.
Table LayerTable(const std::filesystem::path& root);

// The longest folder of the table that `path` (relative to the root) lies in.
std::optional<std::string> FolderOf(const Table& table, const std::string& path);

// Every folder `folder`'s row reaches, directly or through the rows below it.
std::set<std::string> Below(const Table& table, const std::string& folder);

}  // namespace layers
