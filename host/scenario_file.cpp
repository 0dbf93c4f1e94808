/*
 * Reads a scenario file whole and refuses it at the first check that fails, going from existence
 * over kind to content. The other two functions stand apart from that: one rewrites a
 * ScenarioError as a single line of text, the other fills the runner's options with paths worked
 * out from the program's folder.
 */
#include "host/scenario_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/host_paths.h"

namespace host {

std::string ReadScenarioFile(const std::string& file) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(st)) {
    throw ScenarioFileRefused("cannot read " + file + ": " +
                              (ec ? ec.message() : std::string("no such file")));
  }
  // Tested before opening, since on some systems a folder opens as a stream and fails only when
  // read.
  if (std::filesystem::is_directory(st)) {
    throw ScenarioFileRefused(file + " is a folder, not a scenario file");
  }
  // Cleared so that a nonzero value after the open cannot stem from an earlier call.
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const int err = errno;  // why the open failed (permission, say), when the library says
    throw ScenarioFileRefused("cannot read " + file +
                              (err != 0
                                   ? ": " + std::error_code(err, std::generic_category()).message()
                                   : std::string()));
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ScenarioFileRefused("cannot read " + file);
  if (text.str().empty()) {
    throw ScenarioFileRefused(file + " is empty: a scenario holds at least one command");
  }
  return text.str();
}

std::string ParseErrorLine(const std::string& file, const ScenarioError& e) {
  // The message's own "line N: " prefix goes: FILE:N: already names the line.
  const std::string prefix = "line " + std::to_string(e.line()) + ": ";
  std::string message = e.what();
  if (message.starts_with(prefix)) message.erase(0, prefix.size());
  return file + ":" + std::to_string(e.line()) + ": " + message;
}

RunnerOptions HostRunnerOptions(const std::string& file) {
  const std::filesystem::path program_dir = ProgramDir();
  RunnerOptions options;
  options.server_executable = ServerExecutable(program_dir);
  options.package_path = PackagePath(program_dir);
  options.scenario_name = file;
  return options;
}

}  // namespace host
