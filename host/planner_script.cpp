// planner-script FILE.scn: runs one scenario through the headless host against the
// real screen package, a real planner-server and a real database. Exit status 0 when
// every expectation holds, 1 when a line fails (reported as FILE:N: ...), 2 for a
// wrong command line or a file that is no scenario (a folder, unreadable, empty).
#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/mko/host_config.h"
#include "host/scenario.h"
#include "host/scenario_file.h"
#include "host/scenario_runner.h"
#include "host/service_log.h"
#include "platform/core/version.h"

namespace {

constexpr const char* kUsage =
    "usage: planner-script [--] FILE.scn\n"
    "       planner-script --help | --version\n"
    "  Runs the scenario and exits 0 when every expectation holds, 1 when a line fails,\n"
    "  2 for a wrong command line or a file that holds no scenario.\n"
    "  PLANNER_CONFIG        host configuration file (default: planner.ini beside this program)\n"
    "  PLANNER_SERVER        the planner-server to start (default: beside this program, else\n"
    "                        the one of this build)\n"
    "  PLANNER_PACKAGE_PATH  folders (':'-separated) searched first for the screen package\n"
    "  PLANNER_PASSWORD      the password 'signin LOGIN' uses for an account the scenario\n"
    "                        did not make itself\n";

// A command line or a file that is no scenario: exit status 2.
struct Refusal {
  std::string message;
};

// The scenario file named on the command line. "--help" is answered by the caller.
std::string FileArgument(int argc, char** argv) {
  std::vector<std::string> files;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      throw Refusal{"unknown option " + arg + " (planner-script --help shows the usage)"};
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 1) {
    throw Refusal{files.empty()
                      ? "no scenario file given (planner-script --help shows the usage)"
                      : "one scenario file at a time (planner-script --help shows the usage)"};
  }
  return files[0];
}

bool UsesAService(const std::vector<host::Command>& commands) {
  return std::any_of(commands.begin(), commands.end(),
                     [](const host::Command& c) { return c.verb == "service"; });
}

// The answer to --help or --version before "--", if one was asked for.
std::optional<std::string> InformationAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return kUsage;
    if (arg == "--version") {
      return std::string("planner-script ") + platform::ProgramVersion() + "\n";
    }
  }
  return std::nullopt;
}

// The scenario's commands, read from the file the command line names into `file`; else
// the exit status, the reason written to stderr.
std::variant<std::vector<host::Command>, int> ReadScenario(int argc, char** argv,
                                                           std::string& file) {
  try {
    file = FileArgument(argc, argv);
    const std::string text = host::ReadScenarioFile(file);
    std::vector<host::Command> commands;
    try {
      commands = host::ParseScenario(text);
    } catch (const host::ScenarioError& e) {
      std::cerr << host::ParseErrorLine(file, e) << "\n";
      return 1;
    }
    if (commands.empty()) {
      throw Refusal{file + " holds no commands, only comments and blank lines"};
    }
    return commands;
  } catch (const Refusal& r) {
    std::cerr << "planner-script: " << r.message << "\n";
    return 2;
  } catch (const host::ScenarioFileRefused& r) {
    std::cerr << "planner-script: " << r.what() << "\n";
    return 2;
  }
}

// Runs the commands of `file` with the host configuration; whether every expectation
// held. `defaults_only` says whether no configuration file was read.
bool RunScenario(const std::string& file, const std::vector<host::Command>& commands,
                 bool& defaults_only) {
  try {
    host::RunnerOptions options = host::HostRunnerOptions(file);
    framework::HostConfig config = framework::HostConfig::LoadDefault();
    defaults_only = config.FilePath().empty();
    host::ScenarioRunner runner(std::move(options), std::move(config));
    return runner.Run(commands, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << file << ": " << e.what() << "\n";
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<std::string> answer = InformationAsked(argc, argv)) {
    std::cout << *answer;
    return 0;
  }
  std::string file;
  auto read = ReadScenario(argc, argv, file);
  if (const int* status = std::get_if<int>(&read)) return *status;
  const auto& commands = std::get<std::vector<host::Command>>(read);

  host::LogServiceConnections("planner-script");
  host::LogDatabaseFailures("planner-script");
  bool defaults_only = false;  // no configuration file was read
  if (!RunScenario(file, commands, defaults_only)) {
    // A scenario without its own service runs against the configured one; without a
    // configuration file that is the defaults, rarely what was meant.
    if (defaults_only && !UsesAService(commands)) {
      std::cerr << "planner-script: no host configuration was read (PLANNER_CONFIG is not set "
                   "and there is no planner.ini beside planner-script); for the demo's service "
                   "run scripts/demo and set PLANNER_CONFIG=var/planner.ini\n";
    }
    return 1;
  }
  std::cout << file << ": every expectation holds (" << commands.size() << " commands)\n";
  return 0;
}
