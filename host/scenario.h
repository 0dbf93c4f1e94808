// Scenario files: one command a line, `#` starts a comment, texts in double quotes
// with \" and \\ escapes. Parsing checks the shape of every line before anything
// runs, so a misspelt command fails at once with its line number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"

namespace host {

// A word of a line. `quoted` tells a quoted text ("Tab") from a bare word (Tab).
struct Token {
  std::string text;
  bool quoted = false;

  friend bool operator==(const Token&, const Token&) = default;
};

struct Command {
  int line = 0;             // 1-based line number in the file
  std::string source;       // the line as written, for messages
  std::string verb;         // first word: service, sql, expect, ...
  std::vector<Token> args;  // the words after the verb
  // For `expect`: the words before "=" (or the whole rest when there is none) and
  // the value after it.
  std::vector<Token> subject;
  bool has_value = false;
  Token value;
};

class ScenarioError : public platform::Exception {
 public:
  ScenarioError(int line, const std::string& message)
      : platform::Exception("line " + std::to_string(line) + ": " + message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Splits one line into tokens. Throws ScenarioError for an unterminated text or an
// unknown escape.
std::vector<Token> Tokenize(std::string_view line, int line_number);

// Parses a whole file. Throws ScenarioError naming the first bad line: an unknown
// command, a missing or extra argument, an `expect` without "=" where one is needed.
std::vector<Command> ParseScenario(std::string_view text);

}  // namespace host
