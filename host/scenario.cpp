/*
 * Turns the text of a scenario into a list of commands and refuses a badly formed line with its
 * number. ParseScenario cuts the text into lines, Tokenize cuts a line into words, and the verb's
 * row in the command table decides how the words are checked. Expectations are also split into
 * subject and value at the "=". Nothing is run here, so names of components and the meaning of
 * arguments are left to the runner.
 */
#include "host/scenario.h"

#include <algorithm>

#include "host/scenario_commands.h"

namespace host {
namespace {

// Expectations that take no "= VALUE".
bool IsBareExpectation(const std::vector<Token>& subject) {
  // Looks mostly at the first word: "expect message" without a text passes here and is refused
  // when it runs.
  if (subject.empty()) return false;
  const std::string& first = subject[0].text;
  if (first == "message" || first == "error" || first == "calls" || first == "trace" ||
      first == "confirm") {
    return true;
  }
  if (first == "table" && subject.size() == 2 && subject[1].quoted) return true;
  return first == "no" && subject.size() == 2 && subject[1].text == "message";
}

}  // namespace

std::vector<Token> Tokenize(std::string_view line, int line_number) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A # opens a comment where a word would begin; within a bare word, as in a#b, it stays text.
    if (c == '#') break;
    Token tok;
    // A token runs to the next blank outside quotes; quoted parts may join bare
    // parts (key="value"), and a lone "=" or trailing "," separates.
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      const char d = line[i];
      if (d == '"') {
        tok.quoted = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
          if (line[i] == '\\') {
            if (i + 1 >= line.size() ||
                (line[i + 1] != '"' && line[i + 1] != '\\' && line[i + 1] != 'n')) {
              throw ScenarioError(line_number, "unknown escape in quoted text");
            }
            // \n becomes a line feed; an escaped quote or backslash stands for itself.
            tok.text += line[i + 1] == 'n' ? '\n' : line[i + 1];
            i += 2;
          } else if (line[i] == '"') {
            ++i;
            closed = true;
            break;
          } else {
            tok.text += line[i++];
          }
        }
        if (!closed) throw ScenarioError(line_number, "unterminated quoted text");
      } else if (d == '#' && !tok.quoted && tok.text.empty()) {
        break;
      } else if (d == ',' && !tok.quoted) {
        ++i;
        break;  // "M1, M2": the comma ends the word
      } else if (d == '=' && tok.text.empty() && !tok.quoted &&
                 (i + 1 >= line.size() || line[i + 1] == ' ' || line[i + 1] == '\t')) {
        // An "=" at the start of a word and before a blank or the line's end is a word of its own.
        // In today=2024-03-01 it stays inside the word.
        tok.text = "=";
        ++i;
        break;
      } else {
        tok.text += d;
        ++i;
      }
    }
    // An empty quoted text is kept as a word, while the empty word left by a lone comma is
    // dropped.
    if (!tok.text.empty() || tok.quoted) tokens.push_back(std::move(tok));
  }
  return tokens;
}

std::vector<Command> ParseScenario(std::string_view text) {
  std::vector<Command> commands;
  int line_number = 0;
  size_t pos = 0;
  // With <=, a text ending in a line feed yields one last empty line, which has no tokens and ends
  // the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    ++line_number;
    pos = end + 1;

    std::vector<Token> tokens = Tokenize(line, line_number);
    if (tokens.empty()) {
      if (end == text.size()) break;
      continue;
    }
    Command cmd;
    cmd.line = line_number;
    cmd.source = std::string(line);
    if (tokens[0].quoted) throw ScenarioError(line_number, "a line starts with a command word");
    cmd.verb = tokens[0].text;
    cmd.args.assign(tokens.begin() + 1, tokens.end());

    const CommandRow* row = FindScenarioCommand(cmd.verb);
    if (!row) throw ScenarioError(line_number, "unknown command '" + cmd.verb + "'");
    if (row->expectation) {
      // Splits at the first bare "="; a quoted one is ordinary text. From `expect table row 2 = "a
      // | b"` the subject is table, row, 2 and the value is a | b.
      auto eq = std::find_if(cmd.args.begin(), cmd.args.end(),
                             [](const Token& t) { return !t.quoted && t.text == "="; });
      cmd.subject.assign(cmd.args.begin(), eq);
      if (eq != cmd.args.end()) {
        if (eq + 1 == cmd.args.end())
          throw ScenarioError(line_number, "expect: no value after '='");
        if (eq + 2 != cmd.args.end()) {
          throw ScenarioError(line_number,
                              "expect: one value after '=' (quote a text with blanks)");
        }
        cmd.has_value = true;
        cmd.value = *(eq + 1);
      }
      if (cmd.subject.empty()) throw ScenarioError(line_number, "expect: nothing to check");
      if (!cmd.has_value && !IsBareExpectation(cmd.subject)) {
        throw ScenarioError(line_number, "expect: missing '= VALUE'");
      }
    } else {
      const int n = static_cast<int>(cmd.args.size());
      // A negative max_args lifts the upper bound, so just the minimum is tested.
      if (n < row->min_args || (row->max_args >= 0 && n > row->max_args)) {
        throw ScenarioError(line_number, "wrong number of arguments for '" + cmd.verb + "'");
      }
    }
    commands.push_back(std::move(cmd));
    if (end == text.size()) break;
  }
  return commands;
}

}  // namespace host
