/*
 * Turns the service's command line, and the configuration file it may name, into one checked
 * ServerOptions. A single table of rows supplies the usage text, the names a file may set and the
 * action that stores each value. Both sources are flattened into one argument list, which is
 * applied from left to right, so a later value replaces an earlier one unless its row appends.
 * Checks that span several options run last, once the final values are known. A fault found on the
 * way is thrown as a UsageError, and a request for help or the version returns before the joint
 * checks.
 */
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

// Both bounds are inclusive. The parse is by std::from_chars, which takes no leading blank and no
// plus sign, so " 5" and "+5" are refused like any other text.
long long Number(const std::string& option, const std::string& text, long long lo, long long hi) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Comparing `end` with the end of the text refuses trailing characters: "80x" parses as 80 but
  // stops at the x. Empty text and a value too large for long long come back in `ec`.
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) {
    throw UsageError(option + " wants a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi) + ", not \"" + text + "\"");
  }
  return v;
}

// Splits the address from the port and stores both. The brackets are dropped, so "[::1]:8211"
// gives the address ::1 and the port 8211.
void ParseListen(const std::string& text, HttpServerOptions& http) {
  std::string host, port;
  if (text.starts_with("[")) {
    const size_t close = text.find(']');
    // The length is tested before text[close + 1] is read, so "[::1]" with nothing after the
    // bracket is refused without reading past the text.
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      throw UsageError("--listen wants HOST:PORT or [IPv6]:PORT, not \"" + text + "\"");
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    // The last colon parts host and port; a colon in first place, as in ":8211", would leave no
    // host and is refused.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
      throw UsageError("--listen wants HOST:PORT, not \"" + text + "\"");
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  // Only this exact spelling is replaced by the IPv4 loopback address; any other host goes through
  // as written.
  http.address = host == "localhost" ? "127.0.0.1" : host;
  // The range keeps the cast to 16 bits lossless. A missing port, as in "localhost:", fails in
  // Number because there is no digit to read.
  http.port = static_cast<uint16_t>(Number("--listen port", port, 0, 65535));
}

}  // namespace

namespace {

// ---- the options, written once ---------------------------------------------------------
// Each option's name, the word its value is shown by (none for a flag), whether a
// configuration file may set it, its lines of --help, and what it does to the options.
// The usage text, the configuration file's names and the parsing all come from here.

using Apply = void (*)(ServerOptions& o, const std::string& option, const std::string& value);

// An empty `value` is what makes an option a flag: ApplyArguments then consumes no further
// argument, and ConfigFileArguments insists on true or false. The views do not own their text, so
// rows must be built from literals or other storage that lasts as long as the table.
struct OptionRow {
  std::string_view name;   // without the leading "--"
  std::string_view value;  // "URL", "MS"; empty for a flag
  bool in_file;            // a configuration file may set it (`name = value`, flags true/false)
  std::string_view help;   // '\n' goes on to the next line of the usage
  // A plain function pointer, so a row's lambda can capture nothing and works only on its
  // parameters. `option` is the spelling the user gave, for error messages; `value` is empty for a
  // flag.
  Apply apply;
};

// The cast itself checks nothing, so the bounds a row passes must fit in T.
template <class T>
T Bounded(const std::string& option, const std::string& value, long long lo, long long hi) {
  return static_cast<T>(Number(option, value, lo, hi));
}

// The order of the rows is the order of the usage text. A row checks only its own value; rules
// between options belong in CheckTogether, since a row cannot know what a later argument will
// change.
const std::array kOptions{
    OptionRow{"db", "URL", true,
              "sqlite:path/to/file.db or postgresql://user@host:port/db\n"
              "(a password goes in PGPASSWORD, not on the command line)",
              [](ServerOptions& o, const std::string&, const std::string& v) { o.db_url = v; }},
    OptionRow{
        "listen", "HOST:PORT", true,
        "address to serve on (default 127.0.0.1:8211; port 0 = any);\n"
        "an address other than loopback needs accounts and TLS,\n"
        "or --insecure",
        [](ServerOptions& o, const std::string&, const std::string& v) { ParseListen(v, o.http); }},
    OptionRow{"today", "YYYY-MM-DD", true, "the service's current date (default: the local date)",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                try {
                  // The length test and FromIsoText throw the same type, so either fault reaches
                  // the user as the one message below.
                  if (v.size() != 10) throw platform::EConvertError("not YYYY-MM-DD");
                  o.today = platform::FromIsoText(v);
                } catch (const platform::EConvertError&) {
                  throw UsageError("--today wants a date YYYY-MM-DD, not \"" + v + "\"");
                }
              }},
    OptionRow{"threads", "N", true,
              "event loops, workers and database connections (default:\n"
              "one for each CPU it may use)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                // Replaces the detected count that ParseServerOptions stored beforehand. The
                // reason is replaced with it, so the two keep describing the same choice.
                o.http.threads = Bounded<int>(a, v, 1, 256);
                o.threads_reason = "--threads";
              }},
    OptionRow{"port-file", "PATH", true, "write the bound port to PATH once listening",
              [](ServerOptions& o, const std::string&, const std::string& v) { o.port_file = v; }},
    OptionRow{"create-db", "", true, "create the SQLite file when it is missing (else refused)",
              [](ServerOptions& o, const std::string&, const std::string&) { o.create_db = true; }},
    OptionRow{"demo-data", "", false,
              "fill an empty database with the demo set and exit\n"
              "(creates the SQLite file when it is missing)",
              [](ServerOptions& o, const std::string&, const std::string&) { o.demo_data = true; }},
    OptionRow{
        "working-day", "", false,
        "print the first working day on or after today (--today or\n"
        "the local date; weekends and FERIADO skipped) and exit",
        [](ServerOptions& o, const std::string&, const std::string&) { o.working_day = true; }},
    OptionRow{"header-limit", "BYTES", true, "largest request header (default 16384)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                o.http.header_limit = Bounded<size_t>(a, v, 1024, 1 << 20);
              }},
    OptionRow{"body-limit", "BYTES", true, "largest request body (default 8388608)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                o.http.body_limit = Bounded<size_t>(a, v, 1024, 1LL << 30);
              }},
    OptionRow{"request-memory-limit", "BYTES", true,
              "most held for unanswered requests (268435456)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                // The upper bound is 2 to the power 40, written with LL because shifting a plain
                // int that far is undefined.
                o.http.request_memory = Bounded<size_t>(a, v, 1 << 20, 1LL << 40);
              }},
    OptionRow{"client-memory-limit", "BYTES", true, "the same for one client address (67108864)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                o.http.client_memory = Bounded<size_t>(a, v, 1 << 20, 1LL << 40);
              }},
    OptionRow{"idle-timeout-ms", "MS", true, "close a keep-alive connection idle this long (60000)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                // From 10 milliseconds to 24 hours. Zero is outside the range, so it cannot be
                // given to mean no timeout.
                o.http.idle_timeout = std::chrono::milliseconds(Number(a, v, 10, 86'400'000));
              }},
    OptionRow{"request-timeout-ms", "MS", true, "a request must arrive whole within this (30000)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                o.http.request_timeout = std::chrono::milliseconds(Number(a, v, 10, 3'600'000));
              }},
    OptionRow{"busy-timeout-ms", "MS", true, "longest wait for another writer's lock (10000)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                // Zero is accepted here, unlike in the connection timeouts above; the top is ten
                // minutes.
                o.busy_timeout_ms = Bounded<int>(a, v, 0, 600'000);
              }},
    OptionRow{"statement-timeout-ms", "MS", true, "longest PostgreSQL statement (30000)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                o.statement_timeout_ms = Bounded<int>(a, v, 0, 86'400'000);
              }},
    OptionRow{"lock-release-ms", "MS", true,
              "PostgreSQL: longest a frozen or vanished instance's\n"
              "transaction keeps its locks (30000)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                o.lock_release_ms = Bounded<int>(a, v, 1'000, 86'400'000);
              }},
    OptionRow{"allow-origin", "ORIGIN,...", true,
              "browser pages that may call, as scheme://host[:port]\n"
              "(repeatable; default none: a request with an Origin is\n"
              "refused)",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                // Goes through AppendList instead of an assignment, so origins from the file and
                // from the command line add up; the command line does not replace the file's.
                AppendList(v, o.http.guard.allowed_origins);
              }},
    OptionRow{"server-name", "NAME,...", true,
              "names clients reach this server by, besides its listen\n"
              "address and loopback (repeatable); a request whose Host\n"
              "header names anything else is refused",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                AppendList(v, o.http.guard.server_names);
              }},
    OptionRow{"session-idle-s", "S", true, "a session unused this long ends (28800: 8 hours)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                // The top is 365 days: 365 * 86,400 seconds.
                o.sessions.idle = std::chrono::seconds(Number(a, v, 1, 31'536'000));
              }},
    OptionRow{"session-lifetime-s", "S", true, "a session ends this long after its sign-in (86400)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                o.sessions.lifetime = std::chrono::seconds(Number(a, v, 1, 31'536'000));
              }},
    OptionRow{
        "directory-uri", "URI", true,
        "sign directory accounts in by a bind to this directory:\n"
        "ldaps://HOST[:PORT], or ldap://HOST[:PORT] with StartTLS",
        [](ServerOptions& o, const std::string&, const std::string& v) { o.directory.uri = v; }},
    OptionRow{"directory-ca-file", "FILE", true,
              "the authority the directory's certificate must come\n"
              "from (default: the system's)",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                o.directory.ca_file = v;
              }},
    OptionRow{"directory-user-dn", "DN", true,
              "the user's DN, {login} where the login goes\n"
              "(uid={login},ou=people,dc=example,dc=com)",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                o.directory.user_dn = v;
              }},
    OptionRow{"directory-search-base", "DN", true, "else find the user's DN by a search under DN",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                o.directory.search_base = v;
              }},
    OptionRow{"directory-search-filter", "FILTER", true,
              "the search, {login} where the login goes\n"
              "(default (uid={login}))",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                o.directory.search_filter = v;
              }},
    OptionRow{"directory-bind-dn", "DN", true, "who searches (default: anonymous)",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                o.directory.bind_dn = v;
              }},
    OptionRow{"directory-bind-password-file", "FILE", true, "its password, the file's first line",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                // Only the path is kept here. CheckDirectoryOptions opens the file after all
                // arguments are applied, so a path that a later one replaces is never read.
                o.directory_bind_password_file = v;
              }},
    // Refused on the command line (ParseServerOptions): every user of the machine can
    // read a command line, and shells keep it in their histories.
    OptionRow{"directory-bind-password", "PASSWORD", true, "the same, in the --config file only",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                // If a password file is named as well, its content replaces this value in
                // CheckDirectoryOptions, whichever came first.
                o.directory.bind_password = v;
              }},
    OptionRow{"directory-administrators-group", "DN", true, "members are administrators",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                o.directory.administrators_group = v;
              }},
    OptionRow{"directory-planners-group", "DN", true,
              "members are planners; with either group, a\n"
              "directory account in neither only reads",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                o.directory.planners_group = v;
              }},
    OptionRow{"directory-timeout-ms", "MS", true,
              "longest wait for the directory, each step (5000)",
              [](ServerOptions& o, const std::string& a, const std::string& v) {
                o.directory.timeout = std::chrono::milliseconds(Number(a, v, 100, 600'000));
              }},
    OptionRow{"tls-certificate", "FILE", true,
              "serve TLS (1.2 or later) with this PEM certificate (and\n"
              "its intermediates); reloaded with the key on SIGHUP",
              [](ServerOptions& o, const std::string&, const std::string& v) {
                o.http.tls.certificate = v;
              }},
    OptionRow{
        "tls-key", "FILE", true,
        "the certificate's PEM private key, unencrypted, readable\n"
        "by the service alone",
        [](ServerOptions& o, const std::string&, const std::string& v) { o.http.tls.key = v; }},
    OptionRow{"insecure", "", true,
              "allow listening on an address other than loopback without\n"
              "sign-in or without TLS (warned at every start)",
              [](ServerOptions& o, const std::string&, const std::string&) { o.insecure = true; }},
    OptionRow{"backup", "FILE", false,
              "copy the SQLite database to FILE while it is served, and exit",
              [](ServerOptions& o, const std::string&, const std::string& v) { o.backup_to = v; }},
    OptionRow{
        "restore", "FILE", false,
        "put the backup FILE in place of the SQLite database (the\n"
        "service stopped; refuses a newer schema), and exit",
        [](ServerOptions& o, const std::string&, const std::string& v) { o.restore_from = v; }},
    // Read before the others (ParseServerOptions); listed here for the usage.
    OptionRow{"config", "FILE", false,
              "read options from FILE first (name = value lines, the\n"
              "names of the options above); the command line wins",
              [](ServerOptions&, const std::string&, const std::string&) {}},
    OptionRow{"help", "", false, "this text",
              [](ServerOptions& o, const std::string&, const std::string&) { o.help = true; }},
    OptionRow{"version", "", false, "the version of this program",
              [](ServerOptions& o, const std::string&, const std::string&) { o.version = true; }},
};

// Takes the name without its dashes and matches it whole, so abbreviations are not found. The
// pointer is into the constant table and stays valid; nullptr means there is no such option.
const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The synopsis: the service's own line with every option that is not a command of its
// own, wrapped under the program's name, then the other forms.
std::string Synopsis() {
  const std::string lead = "usage: planner-server --db URL";
  // As many blanks as the program's name with its "usage: " and following blank take, 22, so
  // wrapped lines start under the first option.
  const std::string indent(std::string_view("usage: planner-server ").size(), ' ');
  // The lead already shows db, and the closing lines show the others. An option that gets a form
  // of its own there must be added here too, or it appears twice.
  constexpr std::string_view kOwnLines[] = {"db", "config", "backup", "restore", "help", "version"};
  // `out` collects the whole text, while `line` mirrors just the line being filled, to measure its
  // width.
  std::string out = lead, line = lead;
  for (const OptionRow& row : kOptions) {
    if (std::find(std::begin(kOwnLines), std::end(kOwnLines), row.name) != std::end(kOwnLines)) {
      continue;
    }
    std::string item = "[--" + std::string(row.name);
    if (!row.value.empty()) item += " " + std::string(row.value);
    item += "]";
    // The 1 is the blank before the item. The lead is 30 wide; listen, today and threads bring it
    // to 51, 72 and 86, and "[--port-file PATH]" would make 105, so it starts a new line. There
    // the indent already ends in a blank and no other is added.
    if (line.size() + 1 + item.size() > 88) {
      out += "\n" + indent;
      line = indent;
    } else {
      out += " ";
      line += " ";
    }
    out += item;
    line += item;
  }
  return out +
         "\n"
         "       planner-server --config FILE [OPTION...]\n"
         "       planner-server --db sqlite:PATH --backup FILE | --restore FILE\n"
         "       planner-server --help | --version\n";
}

// Puts one entry for each row under the synopsis, with the help text starting at a common column
// where the option's name leaves room.
std::string UsageText() {
  std::string out = Synopsis();
  constexpr size_t kHelpColumn = 25;
  for (const OptionRow& row : kOptions) {
    // "  --db URL" is 10 wide and gets 15 blanks to reach the column. "  --request-memory-limit
    // BYTES" is 30 wide, already past it, so its text follows after two blanks and only its later
    // lines line up.
    std::string head = "  --" + std::string(row.name);
    if (!row.value.empty()) head += " " + std::string(row.value);
    // A long name keeps two blanks before its text, as help2man reads the columns.
    head += head.size() + 1 < kHelpColumn ? std::string(kHelpColumn - head.size(), ' ') : "  ";
    std::string_view help = row.help;
    // Each pass prints one line of the help text, the first behind the option's name and the rest
    // behind blanks. A row with empty help would print nothing at all, not even its name.
    for (bool first = true; !help.empty(); first = false) {
      const size_t nl = help.find('\n');
      out += first ? head : std::string(kHelpColumn, ' ');
      out.append(help.substr(0, nl));
      out += '\n';
      help = nl == std::string_view::npos ? std::string_view() : help.substr(nl + 1);
    }
  }
  return out;
}

}  // namespace

// The text is built at the first call and kept in a static, so the returned pointer stays good
// after the call; callers must not free it.
const char* ServerUsage() {
  static const std::string text = UsageText();
  return text.c_str();
}

namespace {

// A --db value that is no URL but reads as a file name gets the URL it probably meant.
void CheckDbUrl(const std::string& url) {
  // The accepted prefixes are the only way to return; everything after this throws, and the code
  // below merely picks the more helpful message.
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

// Returns a view into the caller's text, which must outlive it. Dropping '\r' lets files with
// Windows line ends parse like others. Text of blanks alone gives an empty view.
std::string_view Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The first line of a password file, without its line end.
std::string ReadPasswordFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // A file of no bytes fails in getline and is reported as unreadable; one whose first line is
  // blank gets the "is empty" message further down.
  if (!in || !std::getline(in, line)) {
    throw UsageError("--directory-bind-password-file: cannot read " + path);
  }
  // Only the carriage return of a Windows line end goes. Blanks stay, since they may be part of
  // the password; a password given in the configuration file is trimmed instead.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) throw UsageError("--directory-bind-password-file: " + path + " is empty");
  return line;
}

// Reads the bytes unchanged, leaving line ends to Trim. An empty file is no error and simply
// yields no arguments.
std::string ReadConfigFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("--config: cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Rewrites the file as command-line arguments, so ApplyArguments can treat both sources alike:
// "threads = 4" and "insecure = true" become --threads, 4, --insecure. Ranges are not checked
// here, so a value out of range is reported later under its option's name, without the file's
// line.
std::vector<std::string> ConfigFileArguments(const std::string& text, const std::string& file) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string raw;
  // The counter also advances over blank lines and comments, so the number in a message matches
  // the one an editor shows.
  for (int n = 1; std::getline(in, raw); ++n) {
    // The view points into `raw` and is good only until the next getline, which is why name and
    // value are copied. A '#' starts a comment only at the front of a line; later on it belongs to
    // the value.
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    const std::string where = file + ":" + std::to_string(n) + ": ";
    // The first '=' splits the line, so a value may hold more of them: "directory-user-dn =
    // uid={login},ou=people" keeps its whole DN.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) throw UsageError(where + "expected name = value");
    const std::string name(Trim(line.substr(0, eq)));
    const std::string value(Trim(line.substr(eq + 1)));
    const OptionRow* row = FindOption(name);
    // Options that exist but are barred from files get the same message as unknown ones. This also
    // keeps a configuration file from naming another one through config.
    if (row == nullptr || !row->in_file) {
      throw UsageError(where + "unknown option \"" + name + "\"");
    }
    const bool flag = row->value.empty();
    // This holds for flags too: "insecure =" is an error, not a silent true or false.
    if (value.empty()) throw UsageError(where + name + " needs a value");
    if (flag) {
      if (value == "true") {
        // Only true yields an argument. There is no argument that turns a flag off, so false is
        // the same as leaving the line out and cannot undo a flag set on another line or on the
        // command line.
        out.push_back("--" + name);
      } else if (value != "false") {
        throw UsageError(where + name + " wants true or false, not \"" + value + "\"");
      }
      continue;
    }
    // Name and value go in as two elements, the pairing ApplyArguments expects; the caller's count
    // of file arguments is in elements too, not in options.
    out.push_back("--" + name);
    out.push_back(value);
  }
  return out;
}

namespace {

// The arguments to apply in turn: the --config file's first, so the same option on the
// command line overrides it, then the command line's without --config. `from_file` is
// how many came from the file.
std::vector<std::string> FileThenCommandLine(const std::vector<std::string>& command_line,
                                             std::string& config_file, size_t& from_file) {
  // The first loop reads the file wherever --config stands, so its place among the options does
  // not matter. With "threads = 4" in the file and "--threads 2 --config FILE" typed, the result
  // is --threads 4 --threads 2, `from_file` is 2, and the 2 threads win.
  std::vector<std::string> args;
  for (size_t i = 0; i < command_line.size(); ++i) {
    if (command_line[i] == "--config") {
      if (i + 1 >= command_line.size()) throw UsageError("--config needs a value");
      // The caller's string doubles as the mark that --config was seen, so it must be empty on
      // entry.
      if (!config_file.empty()) throw UsageError("--config given twice");
      config_file = command_line[++i];
      args = ConfigFileArguments(ReadConfigFile(config_file), config_file);
      // Left untouched when there is no --config, so the caller has to start it at 0.
      from_file = args.size();
    }
  }
  for (size_t i = 0; i < command_line.size(); ++i) {
    if (command_line[i] == "--config") {
      // Steps over the file's name as well; the first loop has made sure there is one.
      ++i;
    } else {
      args.push_back(command_line[i]);
    }
  }
  return args;
}

// Applies each option of `args` to `o` by its row; the arguments before `from_file` came
// from the configuration file, the only place a bind password may be given.
void ApplyArguments(const std::vector<std::string>& args, size_t from_file, ServerOptions& o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // -h is the only short form. A word without dashes finds no row and is refused, and so is
    // "--threads=4", because the whole text after the dashes is looked up as a name.
    const OptionRow* row = a == "-h"             ? FindOption("help")
                           : a.starts_with("--") ? FindOption(a.substr(2))
                                                 : nullptr;
    // FileThenCommandLine has already taken --config out. Its row does nothing when applied, so
    // one that still got here would be dropped in silence without this test.
    if (row == nullptr || row->name == "config") {
      throw UsageError("unknown option \"" + a + "\"");
    }
    if (row->value.empty()) {
      row->apply(o, a, std::string());
      continue;
    }
    // Whatever comes next is taken as the value, even if it starts with dashes; only the end of
    // the list counts as missing.
    if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
    // `i` is the index of the option's name. With two arguments from the file, a password option
    // at index 0 is accepted and one at index 2 is refused.
    if (row->name == "directory-bind-password" && i >= from_file) {
      throw UsageError(
          "--directory-bind-password goes in the --config file, never on the command line "
          "(or use --directory-bind-password-file)");
    }
    // `a` is a reference to the option's own element, so moving `i` on to the value inside the
    // call does not change it.
    row->apply(o, a, args[++i]);
  }
}

// The directory's options together, its bind password read from its file first.
void CheckDirectoryOptions(ServerOptions& o) {
  // Comes before the checks below so that they see the password actually in force, whether it came
  // from this file or straight from the configuration file.
  if (!o.directory_bind_password_file.empty()) {
    o.directory.bind_password = ReadPasswordFile(o.directory_bind_password_file);
  }
  if (const std::string problem = DirectoryOptionsProblem(o.directory); !problem.empty()) {
    throw UsageError(problem);
  }
  // Only this direction is tested here: a bind DN without a password gets past this line.
  if (!o.directory.bind_password.empty() && o.directory.bind_dn.empty()) {
    throw UsageError("a directory bind password needs --directory-bind-dn");
  }
}

// What the options say together: each fault a UsageError.
void CheckTogether(ServerOptions& o) {
  // A body the memory bounds could never take would be answered "try again" forever.
  if (o.http.body_limit > std::min(o.http.request_memory, o.http.client_memory)) {
    throw UsageError(
        "--body-limit is above --client-memory-limit or --request-memory-limit: "
        "a body that large could never be taken");
  }
  // True when exactly one of the two is given; both or neither pass.
  if (o.http.tls.certificate.empty() != o.http.tls.key.empty()) {
    throw UsageError("--tls-certificate and --tls-key go together");
  }
  // Tested before CheckDbUrl, which would otherwise take the empty text for a bare file name and
  // suggest a URL without a path.
  if (o.db_url.empty()) throw UsageError("--db URL is required");
  CheckDirectoryOptions(o);
  CheckDbUrl(o.db_url);
  // Each one-time command counts as 1, so --backup with --restore gives 2 and is refused, and 0
  // means an ordinary start of the service.
  const int commands = int(o.demo_data) + int(o.working_day) + int(!o.backup_to.empty()) +
                       int(!o.restore_from.empty());
  if (commands > 1) {
    throw UsageError("--demo-data, --working-day, --backup and --restore go one at a time");
  }
  // With exactly one command given and the first two ruled out, it must be --backup or --restore,
  // the ones that need an SQLite database.
  if (commands == 1 && !o.demo_data && !o.working_day && !o.db_url.starts_with("sqlite:")) {
    throw UsageError(
        "--backup and --restore are for SQLite; for PostgreSQL use pg_dump and pg_restore");
  }
}

}  // namespace

// The joint checks need the final values, so they follow the last argument. What is returned has
// passed them, unless help or version was asked for.
ServerOptions ParseServerOptions(const std::vector<std::string>& command_line) {
  ServerOptions o;
  size_t from_file = 0;
  const std::vector<std::string> args = FileThenCommandLine(command_line, o.config_file, from_file);
  const ThreadSizing found = DetectThreads();
  // Stored before the arguments are applied, so that --threads can replace it; the other way
  // round, the detected count would overwrite the user's choice.
  o.http.threads = found.threads;
  o.threads_reason = found.reason;
  ApplyArguments(args, from_file, o);
  // Lets --help work without --db. The arguments have all been applied by now, so an unknown
  // option or a bad number beside --help is still an error.
  if (o.help || o.version) return o;
  CheckTogether(o);
  return o;
}

}  // namespace server
