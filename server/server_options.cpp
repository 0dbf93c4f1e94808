#include "server/server_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "server/thread_sizing.h"

namespace server {
namespace {

long long Number(const std::string& option, const std::string& text, long long lo, long long hi) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) {
    throw UsageError(option + " wants a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not \"" + text + "\"");
  }
  return v;
}

void ParseListen(const std::string& text, HttpServerOptions& http) {
  std::string host, port;
  if (text.starts_with("[")) {
    const size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      throw UsageError("--listen wants HOST:PORT or [IPv6]:PORT, not \"" + text + "\"");
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
      throw UsageError("--listen wants HOST:PORT, not \"" + text + "\"");
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  http.address = host == "localhost" ? "127.0.0.1" : host;
  http.port = static_cast<uint16_t>(Number("--listen port", port, 0, 65535));
}

}  // namespace

const char* ServerUsage() {
  return "usage: planner-server --db URL [--listen HOST:PORT] [--today YYYY-MM-DD]\n"
         "                      [--threads N] [--port-file PATH] [--create-db] [--demo-data]\n"
         "                      [--working-day]\n"
         "                      [--header-limit BYTES] [--body-limit BYTES]\n"
         "                      [--request-memory-limit BYTES] [--client-memory-limit BYTES]\n"
         "                      [--idle-timeout-ms MS] [--request-timeout-ms MS]\n"
         "                      [--busy-timeout-ms MS] [--statement-timeout-ms MS]\n"
         "                      [--lock-release-ms MS]\n"
         "                      [--allow-origin ORIGIN,...] [--server-name NAME,...]\n"
         "                      [--session-idle-s S] [--session-lifetime-s S]\n"
         "                      [--tls-certificate FILE --tls-key FILE] [--insecure]\n"
         "       planner-server --config FILE [OPTION...]\n"
         "       planner-server --db sqlite:PATH --backup FILE | --restore FILE\n"
         "       planner-server --help | --version\n"
         "  --db URL               sqlite:path/to/file.db or postgresql://user@host:port/db\n"
         "                         (a password goes in PGPASSWORD, not on the command line)\n"
         "  --listen HOST:PORT     address to serve on (default 127.0.0.1:8211; port 0 = any);\n"
         "                         an address other than loopback needs accounts and TLS,\n"
         "                         or --insecure\n"
         "  --today YYYY-MM-DD     the service's current date (default: the local date)\n"
         "  --threads N            event loops, workers and database connections (default:\n"
         "                         one for each CPU it may use)\n"
         "  --port-file PATH       write the bound port to PATH once listening\n"
         "  --create-db            create the SQLite file when it is missing (else refused)\n"
         "  --demo-data            fill an empty database with the demo set and exit\n"
         "                         (creates the SQLite file when it is missing)\n"
         "  --working-day          print the first working day on or after today (--today or\n"
         "                         the local date; weekends and FERIADO skipped) and exit\n"
         "  --header-limit BYTES   largest request header (default 16384)\n"
         "  --body-limit BYTES     largest request body (default 8388608)\n"
         "  --request-memory-limit BYTES  most held for unanswered requests (268435456)\n"
         "  --client-memory-limit BYTES   the same for one client address (67108864)\n"
         "  --idle-timeout-ms MS   close a keep-alive connection idle this long (60000)\n"
         "  --request-timeout-ms MS  a request must arrive whole within this (30000)\n"
         "  --busy-timeout-ms MS   longest wait for another writer's lock (10000)\n"
         "  --statement-timeout-ms MS  longest PostgreSQL statement (30000)\n"
         "  --lock-release-ms MS   PostgreSQL: longest a frozen or vanished instance's\n"
         "                         transaction keeps its locks (30000)\n"
         "  --allow-origin ORIGIN,...  browser pages that may call, as scheme://host[:port]\n"
         "                         (repeatable; default none: a request with an Origin is\n"
         "                         refused)\n"
         "  --server-name NAME,...  names clients reach this server by, besides its listen\n"
         "                         address and loopback (repeatable); a request whose Host\n"
         "                         header names anything else is refused\n"
         "  --session-idle-s S     a session unused this long ends (28800: 8 hours)\n"
         "  --session-lifetime-s S  a session ends this long after its sign-in (86400)\n"
         "  --tls-certificate FILE  serve TLS (1.2 or later) with this PEM certificate (and\n"
         "                         its intermediates); reloaded with the key on SIGHUP\n"
         "  --tls-key FILE         the certificate's PEM private key, unencrypted, readable by\n"
         "                         the service alone\n"
         "  --insecure             allow listening on an address other than loopback without\n"
         "                         sign-in or without TLS (warned at every start)\n"
         "  --backup FILE          copy the SQLite database to FILE while it is served, and exit\n"
         "  --restore FILE         put the backup FILE in place of the SQLite database (the\n"
         "                         service stopped; refuses a newer schema), and exit\n"
         "  --config FILE          read options from FILE first (name = value lines, the\n"
         "                         names of the options above); the command line wins\n"
         "  --help                 this text\n"
         "  --version              the version of this program\n";
}

namespace {

// A --db value that is no URL but reads as a file name gets the URL it probably meant.
void CheckDbUrl(const std::string& url) {
  if (url.starts_with("sqlite:") || url.starts_with("postgresql://") ||
      url.starts_with("postgres://")) {
    return;
  }
  const size_t colon = url.find(':');
  const size_t slash = url.find('/');
  const bool has_scheme =
      colon != std::string::npos && colon > 0 && (slash == std::string::npos || colon < slash);
  if (has_scheme) {
    throw UsageError("--db: unknown scheme \"" + url.substr(0, colon) +
                     ":\" (expected sqlite: or postgresql://)");
  }
  throw UsageError("--db wants a URL, not a bare file name: did you mean sqlite:" + url + "?");
}

// The options a configuration file may set: those that take a value, bar --config.
constexpr std::array<std::string_view, 20> kFileValueOptions = {"db",
                                                                "listen",
                                                                "today",
                                                                "threads",
                                                                "port-file",
                                                                "header-limit",
                                                                "body-limit",
                                                                "request-memory-limit",
                                                                "client-memory-limit",
                                                                "idle-timeout-ms",
                                                                "request-timeout-ms",
                                                                "busy-timeout-ms",
                                                                "statement-timeout-ms",
                                                                "lock-release-ms",
                                                                "session-idle-s",
                                                                "session-lifetime-s",
                                                                "allow-origin",
                                                                "server-name",
                                                                "tls-certificate",
                                                                "tls-key"};

// The flags a configuration file may set, as `name = true` or `false`.
constexpr std::array<std::string_view, 2> kFileFlagOptions = {"create-db", "insecure"};

std::string_view Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::string ReadConfigFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("--config: cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<std::string> ConfigFileArguments(const std::string& text, const std::string& file) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string raw;
  for (int n = 1; std::getline(in, raw); ++n) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    const std::string where = file + ":" + std::to_string(n) + ": ";
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) throw UsageError(where + "expected name = value");
    const std::string name(Trim(line.substr(0, eq)));
    const std::string value(Trim(line.substr(eq + 1)));
    const bool flag =
        std::find(kFileFlagOptions.begin(), kFileFlagOptions.end(), name) != kFileFlagOptions.end();
    if (!flag && std::find(kFileValueOptions.begin(), kFileValueOptions.end(), name) ==
                     kFileValueOptions.end()) {
      throw UsageError(where + "unknown option \"" + name + "\"");
    }
    if (value.empty()) throw UsageError(where + name + " needs a value");
    if (flag) {
      if (value == "true") {
        out.push_back("--" + name);
      } else if (value != "false") {
        throw UsageError(where + name + " wants true or false, not \"" + value + "\"");
      }
      continue;
    }
    out.push_back("--" + name);
    out.push_back(value);
  }
  return out;
}

ServerOptions ParseServerOptions(const std::vector<std::string>& command_line) {
  // The file's options come first, so the same option on the command line overrides it.
  std::vector<std::string> args;
  std::string config_file;
  for (size_t i = 0; i < command_line.size(); ++i) {
    if (command_line[i] == "--config") {
      if (i + 1 >= command_line.size()) throw UsageError("--config needs a value");
      if (!config_file.empty()) throw UsageError("--config given twice");
      config_file = command_line[++i];
      args = ConfigFileArguments(ReadConfigFile(config_file), config_file);
    }
  }
  for (size_t i = 0; i < command_line.size(); ++i) {
    if (command_line[i] == "--config") {
      ++i;
    } else {
      args.push_back(command_line[i]);
    }
  }
  ServerOptions o;
  o.config_file = config_file;
  const ThreadSizing found = DetectThreads();
  o.http.threads = found.threads;
  o.threads_reason = found.reason;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--db") {
      o.db_url = value();
    } else if (a == "--listen") {
      ParseListen(value(), o.http);
    } else if (a == "--today") {
      const std::string& t = value();
      try {
        if (t.size() != 10) throw platform::EConvertError("not YYYY-MM-DD");
        o.today = platform::FromIsoText(t);
      } catch (const platform::EConvertError&) {
        throw UsageError("--today wants a date YYYY-MM-DD, not \"" + t + "\"");
      }
    } else if (a == "--threads") {
      o.http.threads = static_cast<int>(Number(a, value(), 1, 256));
      o.threads_reason = "--threads";
    } else if (a == "--port-file") {
      o.port_file = value();
    } else if (a == "--backup") {
      o.backup_to = value();
    } else if (a == "--restore") {
      o.restore_from = value();
    } else if (a == "--demo-data") {
      o.demo_data = true;
    } else if (a == "--working-day") {
      o.working_day = true;
    } else if (a == "--create-db") {
      o.create_db = true;
    } else if (a == "--header-limit") {
      o.http.header_limit = static_cast<size_t>(Number(a, value(), 1024, 1 << 20));
    } else if (a == "--body-limit") {
      o.http.body_limit = static_cast<size_t>(Number(a, value(), 1024, 1LL << 30));
    } else if (a == "--request-memory-limit") {
      o.http.request_memory = static_cast<size_t>(Number(a, value(), 1 << 20, 1LL << 40));
    } else if (a == "--client-memory-limit") {
      o.http.client_memory = static_cast<size_t>(Number(a, value(), 1 << 20, 1LL << 40));
    } else if (a == "--idle-timeout-ms") {
      o.http.idle_timeout = std::chrono::milliseconds(Number(a, value(), 10, 86'400'000));
    } else if (a == "--request-timeout-ms") {
      o.http.request_timeout = std::chrono::milliseconds(Number(a, value(), 10, 3'600'000));
    } else if (a == "--busy-timeout-ms") {
      o.busy_timeout_ms = static_cast<int>(Number(a, value(), 0, 600'000));
    } else if (a == "--statement-timeout-ms") {
      o.statement_timeout_ms = static_cast<int>(Number(a, value(), 0, 86'400'000));
    } else if (a == "--lock-release-ms") {
      o.lock_release_ms = static_cast<int>(Number(a, value(), 1'000, 86'400'000));
    } else if (a == "--session-idle-s") {
      o.sessions.idle = std::chrono::seconds(Number(a, value(), 1, 31'536'000));
    } else if (a == "--session-lifetime-s") {
      o.sessions.lifetime = std::chrono::seconds(Number(a, value(), 1, 31'536'000));
    } else if (a == "--tls-certificate") {
      o.http.tls.certificate = value();
    } else if (a == "--tls-key") {
      o.http.tls.key = value();
    } else if (a == "--insecure") {
      o.insecure = true;
    } else if (a == "--allow-origin") {
      AppendList(value(), o.http.guard.allowed_origins);
    } else if (a == "--server-name") {
      AppendList(value(), o.http.guard.server_names);
    } else {
      throw UsageError("unknown option \"" + a + "\"");
    }
  }
  if (o.help || o.version) return o;
  // A body the memory bounds could never take would be answered "try again" forever.
  if (o.http.body_limit > std::min(o.http.request_memory, o.http.client_memory)) {
    throw UsageError(
        "--body-limit is above --client-memory-limit or --request-memory-limit: "
        "a body that large could never be taken");
  }
  if (o.http.tls.certificate.empty() != o.http.tls.key.empty()) {
    throw UsageError("--tls-certificate and --tls-key go together");
  }
  if (o.db_url.empty()) throw UsageError("--db URL is required");
  CheckDbUrl(o.db_url);
  const int commands = int(o.demo_data) + int(o.working_day) + int(!o.backup_to.empty()) +
                       int(!o.restore_from.empty());
  if (commands > 1) {
    throw UsageError("--demo-data, --working-day, --backup and --restore go one at a time");
  }
  if (commands == 1 && !o.demo_data && !o.working_day && !o.db_url.starts_with("sqlite:")) {
    throw UsageError(
        "--backup and --restore are for SQLite; for PostgreSQL use pg_dump and pg_restore");
  }
  return o;
}

}  // namespace server
