// What both hosts do with a scenario file before running it: read it, refusing what is
// no scenario, report a parse error as FILE:N: message, and find the server and the
// packages the runner needs.
#pragma once

#include <string>

#include "host/scenario.h"
#include "host/scenario_runner.h"
#include "platform/core/exceptions.h"

namespace host {

// A file that holds no scenario to run (exit status 2 in both hosts).
class ScenarioFileRefused : public platform::Exception {
  using Exception::Exception;
};

// The text of the scenario file `file`. A folder, a path that cannot be read (with the
// system's reason) and an empty file are refused before anything starts: running them
// would pass without checking anything. Throws ScenarioFileRefused.
std::string ReadScenarioFile(const std::string& file);

// "FILE:N: message" for a parse error, the line number named once.
std::string ParseErrorLine(const std::string& file, const ScenarioError& e);

// Runner options for a host program: the planner-server and package folders found from
// the running executable (host_paths.h), `file` naming the scenario in reports.
RunnerOptions HostRunnerOptions(const std::string& file);

}  // namespace host
