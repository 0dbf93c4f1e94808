// planner-script FILE.scn: runs one scenario through the headless host against the
// real screen package, a real planner-server and a real database. Exit status 0 when
// every expectation holds, 1 when a line fails (reported with its number), 2 for a
// wrong command line.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "framework/mko/host_config.h"
#include "host/scenario.h"
#include "host/scenario_runner.h"

#ifndef PLANNER_SERVER_PATH
#define PLANNER_SERVER_PATH ""
#endif
#ifndef PLANNER_PACKAGE_DIR
#define PLANNER_PACKAGE_DIR ""
#endif

namespace {

constexpr const char* kUsage =
    "usage: planner-script FILE.scn\n"
    "  Runs the scenario and exits 0 when every expectation holds, 1 otherwise.\n"
    "  PLANNER_CONFIG        host configuration file (default: planner.ini beside this program)\n"
    "  PLANNER_SERVER        the planner-server to start (default: beside this program, else\n"
    "                        the one of this build)\n"
    "  PLANNER_PACKAGE_PATH  folders (':'-separated) searched first for the screen package\n";

std::filesystem::path ProgramDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path ServerExecutable(const std::filesystem::path& program_dir) {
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
  if (*PLANNER_PACKAGE_DIR) path.emplace_back(PLANNER_PACKAGE_DIR);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string file = argv[1];
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "planner-script: cannot read " << file << "\n";
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();

  std::vector<host::Command> commands;
  try {
    commands = host::ParseScenario(text.str());
  } catch (const host::ScenarioError& e) {
    std::cerr << file << ":" << e.line() << ": " << e.what() << "\n";
    return 1;
  }

  try {
    const std::filesystem::path program_dir = ProgramDir();
    host::RunnerOptions options;
    options.server_executable = ServerExecutable(program_dir);
    options.package_path = PackagePath(program_dir);
    options.scenario_name = file;
    host::ScenarioRunner runner(std::move(options), framework::HostConfig::LoadDefault());
    if (!runner.Run(commands, std::cerr)) return 1;
  } catch (const std::exception& e) {
    std::cerr << file << ": " << e.what() << "\n";
    return 1;
  }
  std::cout << file << ": every expectation holds (" << commands.size() << " commands)\n";
  return 0;
}
