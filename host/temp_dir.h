// TempDir: a private folder for one run's files (database, port file, server log),
// removed with everything in it when the object goes, also on failure.
#pragma once

#include <filesystem>
#include <string_view>

namespace host {

class TempDir {
 public:
  // Creates a new folder "<prefix>XXXXXX" (mode 0700) in the system's temporary
  // folder. Throws platform::Exception when it cannot.
  explicit TempDir(std::string_view prefix);
  // Removes the folder and its contents; errors are ignored (nothing to report to).
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace host
