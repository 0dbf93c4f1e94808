// The command line of planner-server.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "server/http_server.h"

namespace server {

struct ServerOptions {
  std::string db_url;
  HttpServerOptions http;
  std::optional<platform::TDateTime> today;  // --today; else the local date
  bool demo_data = false;
  bool help = false;
  std::string port_file;  // written with the bound port once listening
  int busy_timeout_ms = 10'000;
};

class UsageError : public platform::Exception {
  using Exception::Exception;
};

// Reads the arguments after the program name. Throws UsageError naming the fault.
ServerOptions ParseServerOptions(const std::vector<std::string>& args);

// The text of --help.
const char* ServerUsage();

}  // namespace server
