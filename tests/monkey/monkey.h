// The monkey: seeded random sequences of scenario commands over the planning screen in
// the headless host, against a live planner-server and a real SQLite database. Each
// command is a scenario line run through the scenario runner, so it does exactly what
// the same line in a .scn file does; the sequence run so far is kept as a scenario file
// that replays the failure.
//
// After every command the invariants are checked:
//   - the command ran: nothing escaped the standard error display;
//   - no error on the display reads as an internal failure (an exception of the
//     standard library or of no known kind), and the wait animation is hidden;
//   - no operator-month in the database holds more than 100 whole percent (each row
//     read as a whole number here, not by the rule under test);
//   - the plan grid, when it holds rows, holds only rows of the operator the operator
//     list stands on, the month of the period record and the team in the team code;
//   - no stored row changed by a command is of a process the plan grid showed for
//     another operator (the month copy aside, which writes for the whole team);
//   - every plan row the command added, changed or removed belongs to the operator
//     selected in the operator list (any operator of the team for the month copy), the
//     team in the team box and the selected month (as they stood before or after the
//     command);
//   - after a command that reloaded the operator plan without error, the plan dataset
//     holds exactly the service's rows for that operator and month, the placeholder
//     row with the free percentage included;
//   - right after an insert starts, inPercent is the placeholder row's whole percent;
//   - an accepted undo and the accepted redo right after it (or the other way round)
//     leave the stored rows exactly as they were before the first.
// The month copies, the apply-to-many, undo and redo write for the whole team: for
// them a changed row must be of an operator of the team shown, in the month shown.
// The service is stopped and started again among the random commands (the scenario
// language's `service stop` and `service start`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace monkey {

struct Options {
  uint64_t seed = 1;
  int steps = 200;                                  // random commands after the set-up
  std::filesystem::path server_executable;          // planner-server
  std::vector<std::filesystem::path> package_path;  // where Pkg_kdm05800 is found
};

struct Result {
  bool ok = true;
  std::string failure;                  // the invariant broken and what was found
  std::string scenario;                 // the set-up and the commands run, as a scenario file
  int steps_run = 0;                    // random commands run (the failing one included)
  int inserts_started = 0;              // commands after which a plan row was being inserted
  int stored_changes = 0;               // commands after which the stored plan rows differed
  int reloads_checked = 0;              // reloads compared row by row with the database
  int plans_checked = 0;                // commands after which the plan grid held rows
  int service_stops = 0;                // random commands that stopped the service
  int round_trips = 0;                  // undo and redo pairs compared with the database
  std::map<std::string, int> errors;    // errors shown, by text, with their count
  std::map<std::string, int> messages;  // messages shown, by text
};

// Runs one seeded sequence: a fresh service with a small fixed set of teams,
// processes, operators and plans, the screen opened on the first team, then
// `options.steps` random commands. Stops at the first broken invariant. Throws
// platform::Exception when the host cannot be set up (no server, no package).
Result Run(const Options& options);

}  // namespace monkey
