// The long run of the monkey: many seeds, many commands each. Prints what each seed
// reached and, for the first seed that breaks an invariant, the failure and the
// scenario that replays it (exit status 1).
//
//   monkey_long [--seeds N] [--first S] [--steps N] [--print-scenario]
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <regex>
#include <string>

#include "tests/monkey/monkey.h"

// Each seed's service listens on a port of its own: errors naming it count as one.
std::string WithoutPort(const std::string& text) {
  static const std::regex port("127\\.0\\.0\\.1:[0-9]+");
  return std::regex_replace(text, port, "127.0.0.1:PORT");
}

int main(int argc, char** argv) {
  int seeds = 50;
  uint64_t first = 1000;
  int steps = 2000;
  bool print = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::cerr << a << " wants a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--seeds") {
      seeds = std::atoi(next());
    } else if (a == "--first") {
      first = std::strtoull(next(), nullptr, 10);
    } else if (a == "--steps") {
      steps = std::atoi(next());
    } else if (a == "--print-scenario") {
      print = true;
    } else {
      std::cerr << "usage: monkey_long [--seeds N] [--first S] [--steps N] [--print-scenario]\n";
      return 2;
    }
  }
  monkey::Options o;
  o.steps = steps;
  o.server_executable = PLANNER_SERVER_PATH;
  o.package_path = {PLANNER_PACKAGE_DIR};
  std::map<std::string, int> errors;
  std::map<std::string, int> messages;
  long inserts = 0, changes = 0, reloads = 0, commands = 0, plans = 0, stops = 0;
  for (int s = 0; s < seeds; ++s) {
    o.seed = first + static_cast<uint64_t>(s);
    const monkey::Result r = monkey::Run(o);
    commands += r.steps_run;
    inserts += r.inserts_started;
    changes += r.stored_changes;
    reloads += r.reloads_checked;
    plans += r.plans_checked;
    stops += r.service_stops;
    for (const auto& [t, n] : r.errors) errors[WithoutPort(t)] += n;
    for (const auto& [t, n] : r.messages) messages[t] += n;
    if (print) std::cout << r.scenario;
    if (!r.ok) {
      std::cout << "seed " << o.seed << " FAILED " << r.failure << "\nreplay:\n" << r.scenario;
      return 1;
    }
  }
  std::cout << seeds << " seeds, " << commands << " commands: " << inserts << " inserts started, "
            << changes << " stored changes, " << reloads << " reloads compared, " << plans
            << " plans on screen checked, " << stops << " service stops\nmessages shown:\n";
  for (const auto& [t, n] : messages) std::cout << "  " << n << "  " << t << "\n";
  std::cout << "errors shown:\n";
  for (const auto& [t, n] : errors) std::cout << "  " << n << "  " << t << "\n";
  return 0;
}
