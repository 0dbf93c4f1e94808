// planner-admin: the accounts of the planning service (server/admin_command.h).
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "server/admin_command.h"

namespace {

// One line from standard input, or from the terminal without echo.
std::string ReadLine(bool terminal, const char* prompt) {
  termios saved{};
  if (terminal) {
    // Prompts go to standard error, so redirected standard output holds only the report.
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    // Only echo is switched off: the terminal still delivers whole lines, so backspace works.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) {
    // Restored before the check for missing input below, which throws and would otherwise leave
    // the terminal without echo.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
  }
  if (!got) throw platform::Exception("no password on standard input");
  // Drops the carriage return of input with Windows line ends, which would otherwise become part
  // of the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string ReadPassword(const std::string& login) {
  const bool terminal = isatty(STDIN_FILENO) == 1;
  std::string first = ReadLine(terminal, ("New password for " + login + ": ").c_str());
  // Piped input is read once; only a terminal asks for the repetition.
  if (terminal && ReadLine(terminal, "The same again: ") != first) {
    throw platform::Exception("the two passwords differ; nothing was changed");
  }
  return first;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, err;
  const int status =
      server::RunAdmin(std::vector<std::string>(argv + 1, argv + argc), ReadPassword, out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return status;
}
