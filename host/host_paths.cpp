#include "host/host_paths.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <system_error>

#ifndef PLANNER_SERVER_PATH
#define PLANNER_SERVER_PATH ""
#endif
#ifndef PLANNER_PACKAGE_DIR
#define PLANNER_PACKAGE_DIR ""
#endif
// The installed package folder, relative to the installed programs' folder.
#ifndef PLANNER_INSTALLED_PACKAGE_DIR
#define PLANNER_INSTALLED_PACKAGE_DIR ""
#endif

namespace host {

std::filesystem::path ProgramDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path ServerExecutable(const std::filesystem::path& program_dir) {
  // A variable that is set but empty counts as unset; a non-empty one is returned without checking
  // that the file exists.
  if (const char* env = std::getenv("PLANNER_SERVER"); env && *env) return env;
  std::error_code ec;
  const std::filesystem::path beside = program_dir / "planner-server";
  if (std::filesystem::is_regular_file(beside, ec)) return beside;
  return PLANNER_SERVER_PATH;
}

std::vector<std::filesystem::path> PackagePath(const std::filesystem::path& program_dir) {
  std::vector<std::filesystem::path> path;
  if (const char* env = std::getenv("PLANNER_PACKAGE_PATH"); env && *env) {
    std::stringstream in(env);
    std::string dir;
    while (std::getline(in, dir, ':')) {
      if (!dir.empty()) path.emplace_back(dir);
    }
  }
  path.push_back(program_dir);
  // An installed program finds the package where it was installed beside it, wherever the
  // tree was put, and never falls back to the build that made it.
  std::error_code ec;
  if (*PLANNER_INSTALLED_PACKAGE_DIR) {
    const std::filesystem::path installed = program_dir / PLANNER_INSTALLED_PACKAGE_DIR;
    if (std::filesystem::is_directory(installed, ec)) {
      path.push_back(installed.lexically_normal());
      return path;
    }
  }
  if (*PLANNER_PACKAGE_DIR) path.emplace_back(PLANNER_PACKAGE_DIR);
  return path;
}

}  // namespace host
