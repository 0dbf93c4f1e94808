// The commands of the scenario language, one row a command: its verb, the shape of its
// line and what it does. The parser checks every line against the row of its verb and
// the runner carries a line out through the same row, so a command is added in one
// place.
#pragma once

#include <span>
#include <string_view>

namespace host {

class ScenarioRunner;
struct Command;

struct CommandRow {
  std::string_view verb;
  int min_args;
  int max_args;      // -1: any number
  bool expectation;  // `expect`: the words before "=" and one value after it
  bool user_action;  // acts on the screen as a user would: needs the general database
  void (ScenarioRunner::*run)(const Command&);
};

// Every command, in the order the language's documentation lists them.
std::span<const CommandRow> ScenarioCommands();

// The row of `verb`, or null when the language has no such command.
const CommandRow* FindScenarioCommand(std::string_view verb);

}  // namespace host
