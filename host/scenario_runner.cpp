/*
 * Carries out parsed scenario commands against a planner service, its database and the screen of a
 * loaded package. Run takes the commands in order, Execute finds the table row of the verb and
 * calls its member function, and the first exception ends the run with a report. Commands share
 * the configuration, the running service, the recorded calls and the last table taken. Order
 * therefore matters: a service must be started before sql, account, absences or signin, and a
 * table must be taken by its title before its rows can be checked. Expectations bring what they
 * find into text and compare it with the text wanted.
 */
#include "host/scenario_runner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <utility>

#include "framework/mko/showavi.h"
#include "host/key_names.h"
#include "host/locale_overrides.h"
#include "host/probe.h"
#include "host/scenario_commands.h"
#include "host/service_accounts.h"
#include "host/throwaway_tls.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/net/call_trace.h"
#include "platform/net/http_client.h"
#include "platform/ui/combobox.h"
#include "platform/ui/control.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/menu.h"
#include "platform/ui/pagecontrol.h"
#include "platform/ui/spinedit.h"

namespace host {
namespace {

// An expectation that does not hold, with what was found instead.
struct ExpectationFailed {
  // Run prints this after "found:". The struct does not derive from std::exception, so a handler
  // for that type lets it pass.
  std::string found;
};

// Line `n` (from 1) of a text file, without its line end (LF or CR LF).
std::string FileLine(const std::filesystem::path& path, int n) {
  // Binary mode keeps a CR in the data on every platform, so it can be removed below in one way. A
  // missing file or line counts as a failed expectation, not as a mistake in the script.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ExpectationFailed{"no file " + path.filename().string()};
  std::string line;
  for (int i = 0; i < n; ++i) {
    if (!std::getline(in, line)) throw ExpectationFailed{"no line " + std::to_string(n)};
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A byte order mark opens the file, not its first line.
  if (n == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
  return line;
}

// A scenario line that cannot be carried out as written.
class ScriptError : public platform::Exception {
  using Exception::Exception;
};

// Writes the same escapes that Tokenize reads, so a value found can be copied from a report into a
// scenario.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";  // as a scenario writes it
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Trimmed(const std::string& line) {
  const size_t b = line.find_first_not_of(" \t\r");
  // A blank line has no first character to keep, and substr would throw if it were given npos as
  // its start.
  if (b == std::string::npos) return {};
  const size_t e = line.find_last_not_of(" \t\r");
  return line.substr(b, e - b + 1);
}

// Compares text exactly: "01" does not match "1", and upper and lower case differ.
void Check(const std::string& found, const std::string& wanted) {
  if (found != wanted) throw ExpectationFailed{Quoted(found)};
}

// Accepts plain decimal digits alone. "3x" stops before the end, "+3" does not parse, a number too
// large for int sets ec, and 0 is below the range. A result is thus at least 1, so callers can
// subtract one to get an index.
int PositiveNumber(const Token& t, const char* what) {
  int n = 0;
  const char* end = t.text.data() + t.text.size();
  const auto [p, ec] = std::from_chars(t.text.data(), end, n);
  if (ec != std::errc() || p != end || n < 1) {
    throw ScriptError(std::string(what) + " wants a number from 1, not " + Quoted(t.text));
  }
  return n;
}

// Tests the shape alone, four, two and two digits with dashes between them; month and day are not
// held against a calendar.
bool IsIsoDate(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// `c` as a control of kind T, or a ScriptError naming the kind wanted.
template <class T>
T& As(platform::TComponent& c, const char* kind) {
  if (auto* t = dynamic_cast<T*>(&c)) return *t;
  throw ScriptError(c.Name() + " is not " + kind);
}

// Gives a database value the form a scenario writes. A NULL reads "null", which is also what a
// column holding that word would give.
std::string ValueText(const platform::Variant& v) {
  using T = platform::Variant::Type;
  switch (v.type()) {
    case T::Null:
      return "null";
    case T::Boolean:
      return BoolText(v.AsBool());
    case T::Integer:
      return std::to_string(v.AsInt64());
    case T::Double: {
      const double d = v.AsDouble();
      // Whole numbers lose their decimal part: 3.0 reads "3" and 2.5 reads "2.5". The finite test
      // and the bound of 1e15 come before the cast, since converting NaN, an infinity or a value
      // outside the range of long long is undefined.
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
        return std::to_string(static_cast<long long>(d));
      }
      char buf[64];
      // to_chars without a precision writes the shortest text that reads back as the same double,
      // which fits easily into 64 bytes.
      const auto r = std::to_chars(buf, buf + sizeof buf, d);
      return std::string(buf, r.ptr);
    }
    case T::String:
      return v.AsString();
    case T::DateTime: {
      // A date column reads as the database holds it (2024-03-01); a time of day, when
      // there is one, follows in the ISO form.
      const std::string iso = platform::ToIsoText(v.AsDateTime());
      // Midnight counts as no time of day: 2024-03-01T00:00:00 becomes 2024-03-01, while a value
      // with another time keeps its whole text. The date part is the first ten characters.
      return iso.ends_with("T00:00:00") ? iso.substr(0, 10) : iso;
    }
    default:
      return v.DebugText();
  }
}

// "M1, M2, ..." or "none".
std::string ListText(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& e : entries) text += (text.empty() ? "" : ", ") + e;
  return entries.empty() ? "none" : text;
}

// The entries of `expect trace ...` (the subject after "trace"): "show KIND" (a number
// follows the word), "hide", or a method name; "none" alone for an empty trace.
std::vector<std::string> TraceEntries(const std::vector<Token>& subject) {
  // The subject still begins with the word trace, so a size of one means that nothing follows it.
  if (subject.size() == 1) throw ScriptError("expect trace wants entries or none");
  std::vector<std::string> entries;
  // "none" has this meaning only when it stands alone; among other entries it is taken as a method
  // name.
  if (subject.size() == 2 && subject[1].text == "none") return entries;
  for (size_t i = 1; i < subject.size(); ++i) {
    const std::string& word = subject[i].text;
    if (word != "show") {
      entries.push_back(word);
      continue;
    }
    int kind = -1;
    if (i + 1 < subject.size()) {
      const std::string& k = subject[i + 1].text;
      const auto [p, ec] = std::from_chars(k.data(), k.data() + k.size(), kind);
      // A number with something behind it, such as "3x", would leave 3 in kind, so it is put back
      // to -1 and refused below.
      if (ec != std::errc() || p != k.data() + k.size() || kind < 0) kind = -1;
    }
    if (kind < 0) throw ScriptError("expect trace: show wants the animation's kind, a number");
    // Written from the number and not from the word, so it has the form the observer records:
    // "show 03" becomes "show 3". The extra step of i then passes over the number, which is no
    // entry of its own.
    entries.push_back("show " + std::to_string(kind));
    ++i;
  }
  return entries;
}

}  // namespace

// Applies the configuration at once, so the locale is in place before the first command. The two
// observers capture this, so the runner must stay at its address until its destructor has removed
// them.
ScenarioRunner::ScenarioRunner(RunnerOptions options, framework::HostConfig config)
    : options_(std::move(options)),
      config_(std::move(config)),
      package_(options_.package_path),
      host_(options_.backend, options_.dialogs) {
  ApplyConfig();
  // A call goes into both lists: calls_ holds calls alone, and trace_ mixes them with the opening
  // and closing of the wait animation in the order they happen. For a call made while animation 1
  // is shown, the trace reads "show 1", the method, "hide".
  platform::SetCallObserver([this](const std::string& method) {
    calls_.push_back(method);
    trace_.push_back(method);
  });
  framework::SetShowAviObserver([this](bool opened, framework::TShowAvi kind) {
    trace_.push_back(opened ? "show " + std::to_string(static_cast<int>(kind)) : "hide");
  });
}

// Observers left installed would write into the lists of a destroyed runner at the next call or
// animation.
ScenarioRunner::~ScenarioRunner() {
  framework::SetShowAviObserver({});
  platform::SetCallObserver({});
}

// Must follow every change to config_. It drops the remembered database URL, so the next user
// action asks for it again, and it lays the locale overrides on fresh Brazilian settings, not on
// those of the previous call.
void ScenarioRunner::ApplyConfig() {
  database_url_.reset();
  platform::SetDefaultFormatSettings(WithLocaleOverrides(
      platform::TFormatSettings::BrazilianPortuguese(), config_.LocaleOverrides()));
  framework::SetCurrentHostConfig(config_);
}

// The folder is made on first use and the same one is returned afterwards, so databases,
// certificates, import files and saved files of one run lie together.
TempDir& ScenarioRunner::Temp() {
  if (!temp_) temp_ = std::make_unique<TempDir>("planner-script-");
  return *temp_;
}

bool ScenarioRunner::Run(const std::vector<Command>& commands, std::ostream& report) {
  for (const Command& cmd : commands) {
    std::string what;
    std::string detail;
    try {
      Execute(cmd);
      // Pending messages are handled before the next command, which then sees their effects. The
      // call is inside the try, so an exception it lets out is charged to the line just carried
      // out.
      host_.App().ProcessMessages();
      continue;
    } catch (const ExpectationFailed& f) {
      what = "expectation failed";
      detail = "  found: " + f.found;
    } catch (const std::exception& e) {
      // An expect line that cannot be carried out has the same heading as one that does not hold.
      // The detail tells them apart: "error:" for the first and "found:" for the second.
      what = cmd.verb == "expect" ? "expectation failed" : "command failed";
      detail = "  error: " + std::string(e.what());
    } catch (...) {
      what = "command failed";
      detail = "  error: an exception of unknown type";
    }
    report << options_.scenario_name << ":" << cmd.line << ": " << what << ": "
           << Trimmed(cmd.source) << "\n"
           << detail << "\n";
    // Messages and errors that no line has taken yet are emptied into the report, as they may tell
    // why the step went wrong.
    while (std::optional<std::string> m = host_.Dialogs().TakeMessage()) {
      report << "  message not checked: " << Quoted(*m) << "\n";
    }
    while (std::optional<std::string> e = host_.Dialogs().TakeError()) {
      report << "  error not checked: " << Quoted(*e) << "\n";
    }
    return false;
  }
  // Messages left untaken do not fail a run that reaches its end; a scenario that cares must say
  // "expect no message".
  return true;
}

// The language's commands. The parser checks each line's shape against this table and
// Execute carries it out through the same row.
std::span<const CommandRow> ScenarioCommands() {
  using R = ScenarioRunner;
  // The columns are verb, fewest and most arguments, expectation, user action and the member to
  // call. The array is static because the span returned and the row pointers taken from it point
  // into it. A new command needs its row here and a member function of ScenarioRunner.
  static constexpr CommandRow kCommands[] = {
      {"service", 0, -1, false, false, &R::Service},
      {"sql", 1, 1, false, false, &R::Sql},
      {"config", 1, -1, false, false, &R::Config},
      {"load", 0, 0, false, false, &R::Load},
      {"open", 0, 0, false, true, &R::Open},
      {"activate", 0, 0, false, true, &R::Activate},
      {"deactivate", 0, 0, false, true, &R::Deactivate},
      {"close", 1, 1, false, true, &R::Close},
      {"focus", 1, 1, false, true, &R::Focus},
      {"type", 1, 1, false, true, &R::Type},
      {"key", 1, 1, false, true, &R::Key},
      {"click", 1, 1, false, true, &R::Click},
      {"pick", 2, 2, false, true, &R::Pick},
      {"spin", 2, 2, false, true, &R::Spin},
      {"row", 2, 3, false, true, &R::Row},
      {"column", 2, 2, false, true, &R::Column},
      {"editbutton", 1, 1, false, true, &R::EditButton},
      {"answer", 2, 2, false, false, &R::Answer},
      {"account", 2, -1, false, false, &R::Account},
      {"absences", 1, -1, false, false, &R::Absences},
      {"signin", 1, 1, false, false, &R::SignIn},
      {"signout", 0, 0, false, false, &R::SignOut},
      {"expect", 1, -1, true, false, &R::Expect},
  };
  return kCommands;
}

const CommandRow* FindScenarioCommand(std::string_view verb) {
  for (const CommandRow& row : ScenarioCommands()) {
    // The verb must match exactly, including its case.
    if (row.verb == verb) return &row;
  }
  return nullptr;
}

// ParseScenario has already refused unknown verbs, but Run accepts any list of commands, so the
// row is tested again before use.
void ScenarioRunner::Execute(const Command& cmd) {
  const CommandRow* row = FindScenarioCommand(cmd.verb);
  if (!row) throw ScriptError("unknown command " + cmd.verb);
  // The general database is opened before the action begins, so a failure there ends the command
  // and does not turn up as an error inside the screen.
  if (row->user_action) EnsureHostDatabase();
  (this->*row->run)(cmd);
}

// ---- service, config, sql ----

void ScenarioRunner::Service(const Command& cmd) {
  // A single bare stop or start acts on the existing service and keeps its database, accounts and
  // configuration. Any other form, even one without arguments, replaces the service with a new
  // one.
  if (cmd.args.size() == 1 && !cmd.args[0].quoted &&
      (cmd.args[0].text == "stop" || cmd.args[0].text == "start")) {
    if (!server_) throw ScriptError("no service yet: start one with 'service today=YYYY-MM-DD'");
    if (cmd.args[0].text == "stop") {
      if (!server_->Running()) throw ScriptError("the service is already stopped");
      // The server object and db_ both stay after a stop, so sql is still accepted and start can
      // bring the same service back.
      server_->Stop();
    } else {
      if (server_->Running()) throw ScriptError("the service is already running");
      server_->Start();
    }
    return;
  }
  // Stays empty when no date is given, and the server settings then carry none. If today= is
  // repeated, the last one counts.
  std::optional<std::string> today;
  bool tls = false;
  for (const Token& t : cmd.args) {
    if (t.text == "tls" && !t.quoted) {
      tls = true;
    } else if (t.text.starts_with("today=")) {
      // Six is the length of "today=", so the rest of the word is the date.
      today = t.text.substr(6);
      if (!IsIsoDate(*today))
        throw ScriptError("today wants a date YYYY-MM-DD, not " + Quoted(*today));
    } else {
      throw ScriptError("service takes today=YYYY-MM-DD and tls, stop or start, not " +
                        Quoted(t.text));
    }
  }
  FreshService(today, tls);
}

// Replaces the service as a whole. The session token and passwords go first, since they belonged
// to the previous one, then the runner's own connection, then the server. The settings are built
// next, the server is started, its database is opened, and the configuration is pointed at it. If
// a step throws, the old service is already gone.
void ScenarioRunner::FreshService(const std::optional<std::string>& today, bool tls) {
  platform::SetSessionToken("");
  passwords_.clear();
  db_.reset();
  server_.reset();
  // Gives each service of the run its own files: service-1.db for the first and service-2.db for
  // the next, so no data passes from one to the other.
  ++services_started_;
  const std::filesystem::path db_file =
      Temp().Path() / ("service-" + std::to_string(services_started_) + ".db");
  ServerSettings s;
  s.executable = options_.server_executable;
  s.db_url = "sqlite:" + db_file.string();
  s.today = today;
  s.work_dir = Temp().Path();
  std::string authority_file;
  if (tls) {
    // An authority of this run alone, and a certificate for the loopback address.
    const std::string stem = "service-" + std::to_string(services_started_);
    const ThrowawayAuthority authority(Temp().Path(), stem);
    const ServerCertificate cert = authority.Issue(stem, {"127.0.0.1"});
    s.tls_certificate = cert.certificate;
    s.tls_key = cert.key;
    authority_file = authority.File().string();
  }
  server_ = std::make_unique<ServerProcess>(s);
  server_->Start();
  db_ = platform::Database::Open(s.db_url);
  config_.Set("server.host", "127.0.0.1");
  // Read after Start, so it is the port of the server now running.
  config_.Set("server.port", std::to_string(server_->Port()));
  config_.Set("database.url", s.db_url);
  // Set without tls as well, otherwise the authority file of an earlier tls service would stay in
  // the configuration.
  config_.Set("server.tls_authority", authority_file);
  ApplyConfig();
}

// Takes both spellings: section.key=value is one word, while section.key = value arrives as three,
// with a bare "=" in the middle.
void ScenarioRunner::Config(const Command& cmd) {
  std::string key;
  std::string value;
  if (cmd.args.size() == 1) {
    const std::string& t = cmd.args[0].text;
    // Splits at the first "=", so the value may contain more of them: a.b=c=d sets a.b to c=d.
    const size_t eq = t.find('=');
    if (eq == std::string::npos) throw ScriptError("config wants section.key=value");
    key = t.substr(0, eq);
    value = t.substr(eq + 1);
  } else if (cmd.args.size() == 3 && cmd.args[1].text == "=" && !cmd.args[1].quoted) {
    key = cmd.args[0].text;
    value = cmd.args[2].text;
  } else {
    throw ScriptError("config wants section.key=value");
  }
  // Changes a copy, because the locale check can throw and config_ must then be as it was.
  framework::HostConfig changed = config_;
  changed.Set(key, value);
  // Checked before it is installed, so a bad locale setting leaves the old one.
  WithLocaleOverrides(platform::TFormatSettings::BrazilianPortuguese(), changed.LocaleOverrides());
  config_ = std::move(changed);
  ApplyConfig();
}

// The one way to the service's database for sql and db expectations. It hands out a reference that
// a later service command makes invalid, so it must not be kept.
platform::Database& ScenarioRunner::ServiceDatabase() const {
  if (!db_) throw ScriptError("no service database: start one with 'service today=YYYY-MM-DD'");
  return *db_;
}

void ScenarioRunner::Sql(const Command& cmd) { ServiceDatabase().Execute(cmd.args[0].text); }

// The first argument is the login, the second is passed on, and the others are teams, possibly
// none. What AddServiceAccount returns is kept under the login as its password for a later signin;
// adding the same login again replaces it.
void ScenarioRunner::Account(const Command& cmd) {
  if (!server_) throw ScriptError("no service yet: start one with 'service today=YYYY-MM-DD'");
  std::vector<std::string> teams;
  for (size_t i = 2; i < cmd.args.size(); ++i) teams.push_back(cmd.args[i].text);
  // The admin tool is expected in the same folder as the server executable.
  const std::filesystem::path admin =
      server_->Settings().executable.parent_path() / "planner-admin";
  passwords_[cmd.args[0].text] = AddServiceAccount(admin, server_->Settings().db_url,
                                                   cmd.args[0].text, cmd.args[1].text, teams);
}

// Writes its arguments as the lines of a file and has planner-admin import it. With a bare
// "refused" and a text in front, the import must fail and its report must contain that text. A
// quoted "refused" is an ordinary line of the file.
void ScenarioRunner::Absences(const Command& cmd) {
  if (!server_) throw ScriptError("no service yet: start one with 'service today=YYYY-MM-DD'");
  size_t first_line = 0;
  std::optional<std::string> refusal;
  if (!cmd.args[0].quoted && cmd.args[0].text == "refused") {
    if (cmd.args.size() < 3) throw ScriptError("absences refused wants \"TEXT\" and the lines");
    refusal = cmd.args[1].text;
    first_line = 2;
  }
  // The counter gives every import a new file name, so earlier ones in the folder are not
  // overwritten.
  const std::filesystem::path file =
      Temp().Path() / ("absences-" + std::to_string(++absence_files_) + ".csv");
  {
    // The enclosing block closes the stream before the tool runs, so the lines have left its
    // buffer when the file is read.
    std::ofstream out(file, std::ios::binary);
    for (size_t i = first_line; i < cmd.args.size(); ++i) out << cmd.args[i].text << "\n";
    if (!out) throw ScriptError("cannot write " + file.string());
  }
  const std::filesystem::path admin =
      server_->Settings().executable.parent_path() / "planner-admin";
  std::string report;
  const int status = ImportServiceAbsences(admin, server_->Settings().db_url, file, report);
  if (!refusal && status != 0) {
    throw platform::Exception("planner-admin refused the absences: " + report);
  }
  // Only status 1 counts as a refusal. Another status, say 2, fails the command in both forms, so
  // a tool that broke down is not mistaken for one that refused.
  if (refusal && status != 1) {
    throw platform::Exception("planner-admin did not refuse the absences: " + report);
  }
  if (refusal && report.find(*refusal) == std::string::npos) {
    throw platform::Exception("planner-admin's report lacks " + Quoted(*refusal) + ": " + report);
  }
}

// A password remembered by account comes first, then PLANNER_PASSWORD if it is set and not empty.
// A new service clears the remembered ones, so its accounts have to be made again.
void ScenarioRunner::SignIn(const Command& cmd) {
  if (!server_) throw ScriptError("no service yet: start one with 'service today=YYYY-MM-DD'");
  const std::string& login = cmd.args[0].text;
  std::string password;
  if (const auto it = passwords_.find(login); it != passwords_.end()) {
    password = it->second;
  } else if (const char* env = std::getenv("PLANNER_PASSWORD"); env && *env) {
    password = env;
  } else {
    throw ScriptError("no password for " + Quoted(login) +
                      ": make the account with 'account' or set PLANNER_PASSWORD");
  }
  // The token is installed once the service has granted it; if signing in throws, the previous
  // token remains.
  platform::SetSessionToken(SignInToService(server_->Port(), config_.TlsAuthorityFile(),
                                            config_.TlsServerName(), login, password));
}

void ScenarioRunner::SignOut(const Command&) { platform::SetSessionToken(""); }

// Answers are queued ahead of time, so the line must stand before the action that opens the
// dialog.
void ScenarioRunner::Answer(const Command& cmd) {
  const std::string& kind = cmd.args[0].text;
  const Token& a = cmd.args[1];
  if (kind == "search") {
    if (a.text == "cancel") {
      host_.Dialogs().QueueSearch(std::nullopt);
    } else {
      // Scenarios count results from 1 and the queue from 0, so "answer search 3" queues 2.
      // PositiveNumber rules out 0, which would wrap around in size_t.
      host_.Dialogs().QueueSearch(static_cast<size_t>(PositiveNumber(a, "answer search")) - 1);
    }
  } else if (kind == "confirm") {
    // A misspelt answer is refused here, as the comparison below would otherwise turn it into a
    // no.
    if (a.text != "yes" && a.text != "no") throw ScriptError("answer confirm wants yes or no");
    host_.Dialogs().QueueConfirm(a.text == "yes");
  } else if (kind == "save") {
    // Only a bare cancel closes the dialog; a quoted "cancel" is a file name.
    if (a.text == "cancel" && !a.quoted) {
      host_.Dialogs().QueueSave(std::nullopt);
    } else {
      // A relative name lands in the scenario's own folder, never beside the script.
      const std::filesystem::path path(a.text);
      host_.Dialogs().QueueSave((path.is_absolute() ? path : Temp().Path() / path).string());
    }
  } else {
    throw ScriptError("answer wants search, confirm or save, not " + Quoted(kind));
  }
}

// ---- user actions ----

void ScenarioRunner::EnsureHostDatabase() {
  // The URL is worked out once and kept until ApplyConfig drops it, whereas UseDatabase is called
  // before each user action. If DatabaseUrl throws, nothing is kept and the next action tries
  // again.
  try {
    if (!database_url_) database_url_ = config_.DatabaseUrl();
    host_.UseDatabase(*database_url_);
  } catch (const std::exception& e) {
    throw ScriptError(std::string("cannot open the general database: ") + e.what());
  }
}

// Finds the open form anew at every call, since an action may have closed it; a reference should
// not be held from one command to the next.
platform::TCustomForm& ScenarioRunner::Screen() const {
  if (!package_.Loaded() || !package_.FormCreated()) {
    throw ScriptError("the screen is not open (frmPlanejEquip is null)");
  }
  // The global holds the screen's address as its own class; the application owns
  // the screen, so it is the form there whose complete object lives at that address.
  const void* address = package_.Form();
  platform::TApplication& app = host_.App();
  for (int i = 0; i < app.ComponentCount(); ++i) {
    auto* form = dynamic_cast<platform::TCustomForm*>(app.Component(i));
    // The cast to const void* yields the start of the complete object. Comparing the TCustomForm
    // pointer itself could miss, as a base class may lie at an offset within the object.
    if (form && dynamic_cast<const void*>(form) == address) return *form;
  }
  throw ScriptError("frmPlanejEquip does not point at a form of the application");
}

// Returns null when the package is not loaded or has no form. It can still throw, through Screen,
// when the global matches no form of the application.
platform::TCustomForm* ScenarioRunner::OpenScreen() const {
  if (!package_.Loaded() || !package_.FormCreated()) return nullptr;
  return &Screen();
}

platform::TComponent& ScenarioRunner::OnScreen(const std::string& name) const {
  try {
    return FindNamed(Screen(), name);
  } catch (const ProbeError& e) {
    // A wrong name is a mistake in the script, so it is raised as one, with the probe's text kept.
    throw ScriptError(e.what());
  }
}

// Each runs as the desktop host's event loop would: an exception goes to the
// application's error display.

void ScenarioRunner::Load(const Command& /*cmd*/) { package_.Load(); }

void ScenarioRunner::Open(const Command& /*cmd*/) {
  // Loading happens outside the user action, so a package that cannot be loaded ends the command.
  // An exception from IniProc goes to the error display, where "expect error" can check it.
  package_.Load();
  platform::RunUserAction([this] { package_.IniProc(); });
}

void ScenarioRunner::Activate(const Command& /*cmd*/) {
  // Screen() is evaluated when the lambda is made, before RunUserAction starts. A missing screen
  // therefore fails the scenario and is not shown as an application error; the other actions
  // follow the same pattern.
  platform::RunUserAction([&form = Screen()] { form.UserActivate(); });
}

void ScenarioRunner::Deactivate(const Command& /*cmd*/) {
  platform::RunUserAction([&form = Screen()] { form.UserDeactivate(); });
}

void ScenarioRunner::Close(const Command& cmd) {
  const std::string& what = cmd.args[0].text;
  if (what == "screen") {
    // The window's own close button.
    platform::RunUserAction([&form = Screen()] { form.Close(); });
  } else if (what == "host") {
    // The host's quit: every window is asked first; when all agree the host ends and
    // its forms are destroyed, the screen with them.
    bool agreed = false;
    // If the query throws, agreed stays false and the screen is kept.
    platform::RunUserAction([&] { agreed = host_.MainForm().CloseQuery(); });
    // The screen is looked up again after the query, and nothing is deleted when none is open.
    if (agreed && OpenScreen()) delete &Screen();
  } else {
    throw ScriptError("close takes screen or host, not \"" + what + "\"");
  }
}

void ScenarioRunner::Focus(const Command& cmd) {
  // Name and kind are checked before the action begins, so a misspelt component cannot pass for an
  // error of the screen.
  auto& c = As<platform::TWinControl>(OnScreen(cmd.args[0].text), "a control that takes the focus");
  platform::RunUserAction([&c] { c.UserFocus(); });
}

void ScenarioRunner::Type(const Command& cmd) {
  platform::RunUserAction([&form = Screen(), text = cmd.args[0].text] { form.UserType(text); });
}

void ScenarioRunner::Key(const Command& cmd) {
  // Parsed ahead of the action, so an exception about the key name ends the command.
  const NamedKey k = ParseKeyName(cmd.args[0].text);
  platform::RunUserAction([&form = Screen(), k] { form.UserKey(k.vk, k.shift); });
}

void ScenarioRunner::Click(const Command& cmd) {
  platform::TComponent& c = OnScreen(cmd.args[0].text);
  // Menu items and controls are separate classes, each with its own UserClick, so both are tried
  // before the name is refused.
  if (auto* item = dynamic_cast<platform::TMenuItem*>(&c)) {
    platform::RunUserAction([item] { item->UserClick(); });
  } else if (auto* control = dynamic_cast<platform::TControl*>(&c)) {
    platform::RunUserAction([control] { control->UserClick(); });
  } else {
    throw ScriptError(c.Name() + " is neither a control nor a menu item");
  }
}

void ScenarioRunner::Pick(const Command& cmd) {
  auto& combo = As<platform::TComboBox>(OnScreen(cmd.args[0].text), "a combo box");
  const std::string item = cmd.args[1].text;
  const auto& items = combo.Items();
  // The item must be in the list exactly as written, otherwise the scenario stops before the combo
  // box is touched.
  if (std::find(items.begin(), items.end(), item) == items.end()) {
    throw ScriptError(combo.Name() + " has no item " + Quoted(item));
  }
  platform::RunUserAction([&combo, item] { combo.UserPick(item); });
}

void ScenarioRunner::Spin(const Command& cmd) {
  auto& spin = As<platform::TSpinEdit>(OnScreen(cmd.args[0].text), "a spin edit");
  const std::string& dir = cmd.args[1].text;
  // Checked first, because the flag below would take any other word as down.
  if (dir != "up" && dir != "down") throw ScriptError("spin wants up or down");
  platform::RunUserAction([&spin, up = dir == "up"] { spin.UserSpin(up); });
}

// The row number goes to the grid counted from 1, and no upper bound is tested here. Without a
// third argument no key is held; "ctrl+shift" must be written as one word, since a blank would
// make a fourth argument.
void ScenarioRunner::Row(const Command& cmd) {
  auto& grid = As<platform::TDBGrid>(OnScreen(cmd.args[0].text), "a grid");
  const int n = PositiveNumber(cmd.args[1], "row");
  platform::TShiftState shift;
  if (cmd.args.size() == 3) {
    const std::string& held = cmd.args[2].text;
    if (held == "ctrl") {
      shift = platform::ssCtrl;
    } else if (held == "shift") {
      shift = platform::ssShift;
    } else if (held == "ctrl+shift") {
      shift = platform::ssCtrl | platform::ssShift;
    } else {
      throw ScriptError("row takes ctrl, shift or ctrl+shift after the row, not " + Quoted(held));
    }
  }
  platform::RunUserAction([&grid, n, shift] { grid.UserClickRow(n, shift); });
}

void ScenarioRunner::Column(const Command& cmd) {
  auto& grid = As<platform::TDBGrid>(OnScreen(cmd.args[0].text), "a grid");
  // Columns are addressed by the name of their field, and a negative index means that the grid
  // shows no such field.
  if (grid.Columns().IndexOfField(cmd.args[1].text) < 0) {
    throw ScriptError(grid.Name() + " has no column of field " + cmd.args[1].text);
  }
  platform::RunUserAction([&grid, field = cmd.args[1].text] { grid.UserClickColumn(field); });
}

void ScenarioRunner::EditButton(const Command& cmd) {
  auto& grid = As<platform::TDBGrid>(OnScreen(cmd.args[0].text), "a grid");
  platform::RunUserAction([&grid] { grid.UserEditButton(); });
}

// ---- expectations ----

void ScenarioRunner::Expect(const Command& cmd) {
  // A line without "=" checks something shown or called. The others name something that can be
  // read as text at this moment.
  if (!cmd.has_value) {
    ExpectShown(cmd);
    return;
  }
  const std::vector<Token>& s = cmd.subject;
  const std::string& first = s[0].text;
  const std::string& want = cmd.value.text;
  // Lets through two words, as in "table rows", or three beginning with "table row";
  // FoundTableText sorts out the rest.
  if (first == "table" && (s.size() == 2 || (s.size() == 3 && s[1].text == "row"))) {
    Check(FoundTableText(s), want);
  } else if (first == "global" && s.size() == 2) {
    Check(FoundGlobal(s[1].text), want);
  } else if (first == "db" && s.size() == 2) {
    Check(FoundDb(s[1].text), want);
  } else if (first == "file" && (s.size() == 2 || (s.size() == 4 && s[2].text == "line"))) {
    ExpectFile(s, want);
  } else if (s.size() != 1 || s[0].quoted) {
    // Everything left must be a single bare word, so a longer or quoted subject is a script error
    // here.
    throw ScriptError("expect: unknown expectation");
  } else {
    Check(FoundState(first), want);
  }
}

// The expectations that take what was shown or called, in order: messages, questions,
// errors, calls, the trace and read-only tables.
void ScenarioRunner::ExpectShown(const Command& cmd) {
  // Whatever is looked at is removed from the dialogs, even when it turns out wrong, so two lines
  // are needed to check two messages.
  const std::vector<Token>& s = cmd.subject;
  const std::string& first = s[0].text;
  platform::HeadlessDialogs& dialogs = host_.Dialogs();
  if (first == "message" && s.size() == 2) {
    const std::optional<std::string> m = dialogs.TakeMessage();
    if (!m) throw ExpectationFailed{"no message"};
    if (*m != s[1].text) throw ExpectationFailed{"message " + Quoted(*m)};
  } else if (first == "no" && s.size() == 2 && s[1].text == "message") {
    if (std::optional<std::string> m = dialogs.TakeMessage()) {
      throw ExpectationFailed{"message " + Quoted(*m)};
    }
  } else if (first == "confirm" && s.size() == 2) {
    const std::optional<std::string> q = dialogs.TakeQuestion();
    if (!q) throw ExpectationFailed{"no confirmation"};
    if (*q != s[1].text) throw ExpectationFailed{"confirmation " + Quoted(*q)};
  } else if (first == "error" && s.size() == 2) {
    const std::optional<std::string> e = dialogs.TakeError();
    if (!e) throw ExpectationFailed{"no error"};
    // An error need only contain the text wanted, whereas messages and questions must match it in
    // full.
    if (e->find(s[1].text) == std::string::npos) throw ExpectationFailed{"error " + Quoted(*e)};
  } else if (first == "calls" || first == "trace") {
    ExpectCalls(s);
  } else if (first == "table" && s.size() == 2 && s[1].quoted) {
    // The table is kept for the "table rows" and "table row N" lines that follow, and it replaces
    // the one taken before. If none was shown, the earlier table is lost as well.
    table_ = dialogs.TakeTable();
    if (!table_) throw ExpectationFailed{"no table"};
    if (table_->title != s[1].text) throw ExpectationFailed{"table " + Quoted(table_->title)};
  } else {
    // Reached by lines such as "expect message" without a text, which the parser lets through on
    // their first word.
    throw ScriptError("expect: missing '= VALUE'");
  }
}

void ScenarioRunner::ExpectCalls(const std::vector<Token>& s) {
  std::vector<std::string> wanted, made;
  if (s[0].text == "trace") {
    wanted = TraceEntries(s);
    // Calls stay for the next `expect calls`, which counts from the previous one.
    made.swap(trace_);
  } else {
    for (size_t i = 1; i < s.size(); ++i) wanted.push_back(s[i].text);
    // A single "none" stands for an empty list; next to other names it is compared like a method.
    if (wanted == std::vector<std::string>{"none"}) wanted.clear();
    if (wanted.empty() && s.size() == 1) {
      throw ScriptError("expect calls wants method names or none");
    }
    // The swap empties the record before the comparison, so the next check starts from here
    // whether or not this one holds.
    made.swap(calls_);
    // Checking calls also ends the trace. After methods A and B, "expect trace A B" followed by
    // "expect calls A B" holds, but in the reverse order the trace is already empty.
    trace_.clear();
  }
  // Order and repetitions count: A, B does not match B, A, nor A, A, B.
  if (made != wanted) throw ExpectationFailed{ListText(made)};
}

std::string ScenarioRunner::FoundTableText(const std::vector<Token>& s) const {
  if (!table_) throw ScriptError("expect table: no table taken yet (expect table \"TITLE\")");
  if (s.size() == 2 && s[1].text == "rows") return std::to_string(table_->rows.size());
  if (s.size() != 3) throw ScriptError("expect table wants rows or row N");
  const int n = PositiveNumber(s[2], "row");
  // A row past the end is a failed expectation and not a script error, since it depends on what
  // the screen showed.
  if (static_cast<size_t>(n) > table_->rows.size()) {
    throw ExpectationFailed{"table " + Quoted(table_->title) + " has " +
                            std::to_string(table_->rows.size()) + " rows"};
  }
  std::string cells;
  // Rows count from 1 in a scenario and from 0 in the vector. A row with the cells M1 and 5 reads
  // "M1 | 5".
  for (const std::string& cell : table_->rows[n - 1]) {
    cells += (cells.empty() ? "" : " | ") + cell;
  }
  return cells;
}

void ScenarioRunner::ExpectFile(const std::vector<Token>& s, const std::string& want) {
  const std::filesystem::path given(s[1].text);
  // A relative name is resolved as Answer does for a save dialog, so a file saved as plan.csv is
  // found again under that name.
  const std::filesystem::path path = given.is_absolute() ? given : Temp().Path() / given;
  if (s.size() == 4) {
    Check(FileLine(path, PositiveNumber(s[3], "line")), want);
    return;
  }
  // The wanted word is checked first, so a misspelling is reported as such and not as a file in
  // the wrong state.
  if (want != "exists" && want != "absent") throw ScriptError("expect file wants exists or absent");
  Check(std::filesystem::exists(path) ? "exists" : "absent", want);
}

// A one-word expectation: the focus, the page, dtsPadrao's dataset, the wait animation,
// the cursor, or a component's dotted property.
std::string ScenarioRunner::FoundState(const std::string& what) {
  // These fixed words are tried before the dotted form, which needs at least two parts and so
  // cannot collide with them.
  if (what == "focus") {
    platform::TWinControl* c = Screen().ActiveControl();
    return c ? c->Name() : "none";
  }
  if (what == "page") {
    auto& pc = As<platform::TPageControl>(OnScreen("pgcPadrao"), "a page control");
    return pc.ActivePage() ? pc.ActivePage()->Name() : "none";
  }
  if (what == "dtsPadrao") {
    auto& dts = As<platform::TDataSource>(OnScreen("dtsPadrao"), "a data source");
    return DataSetName(dts.DataSet());
  }
  if (what == "wait") return host_.Dialogs().WaitVisible() ? "shown" : "hidden";
  // The cursor is compared as its number, not by a name.
  if (what == "cursor") return std::to_string(host_.App().Screen().Cursor());
  return FoundDotted(what);
}

std::string ScenarioRunner::FoundGlobal(const std::string& name) const {
  // Answered from whether the form exists; the other globals are read from the package by name.
  // The names are listed here so that an unknown one is refused before the package is asked.
  if (name == "frmPlanejEquip") return package_.FormCreated() ? "set" : "null";
  if (name == "boIdCriado" || name == "boHabPlanej") return BoolText(package_.Boolean(name));
  if (name == "inPercent") return std::to_string(package_.Int32(name));
  throw ScriptError("unknown global " + name +
                    " (frmPlanejEquip, boIdCriado, boHabPlanej, inPercent)");
}

std::string ScenarioRunner::FoundDb(const std::string& sql) const {
  std::optional<std::string> first;
  ServiceDatabase().Query(sql, {}, [&](const platform::SqlRow& row) {
    // Keeps the first column of the first row and passes over later rows. A query without rows
    // fails with "no row", while a NULL found there reads "null".
    if (!first && row.size() > 0) first = ValueText(row[0]);
  });
  if (!first) throw ExpectationFailed{"no row"};
  return *first;
}

std::string ScenarioRunner::FoundDotted(const std::string& subject) const {
  std::vector<std::string> parts;
  size_t pos = 0;
  for (;;) {
    const size_t dot = subject.find('.', pos);
    // For the last part dot is npos, so the count is larger than what remains and substr stops at
    // the end of the text. "grid.CODE.ButtonStyle" gives three parts, and "grid." gives an empty
    // second one, which is refused below.
    parts.push_back(subject.substr(pos, dot - pos));
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  if (parts.size() < 2 || parts.size() > 3 ||
      std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); })) {
    throw ScriptError("expect: unknown expectation " + Quoted(subject));
  }
  platform::TComponent& c = OnScreen(parts[0]);
  // A dataset or query is answered completely in this block, by a return or a throw, and does not
  // reach the control properties further down.
  if (platform::TDataSet* ds = DataSetOf(c)) {
    if (parts.size() == 2) {
      // State and RecordCount win over fields of the same name when there are two parts; with
      // three parts the middle one is always looked up as a field.
      if (parts[1] == "State") return StateName(ds->State());
      if (parts[1] == "RecordCount") return std::to_string(ds->RecordCount());
    }
    platform::TField* field = ds->FindField(parts[1]);
    if (!field) throw ScriptError(parts[0] + " has no field " + parts[1]);
    // Two parts give the field's value through AsString; the formatted text has to be asked for
    // with DisplayText.
    if (parts.size() == 2) return field->AsString();
    if (parts[2] == "DisplayText") return field->DisplayText();
    if (parts[2] == "ReadOnly") return BoolText(field->ReadOnly());
    if (parts[2] == "EditMask") return field->EditMask();
    throw ScriptError("a field has DisplayText, ReadOnly and EditMask, not " + parts[2]);
  }
  if (auto* grid = dynamic_cast<platform::TDBGrid*>(&c)) {
    // A grid adds its selection and its columns' button style; other two-part subjects, such as
    // Visible, go on to ControlProperty.
    if (parts.size() == 2 && parts[1] == "Selected") return SelectedText(*grid);
    if (parts.size() == 3 && parts[2] == "ButtonStyle") {
      const int index = grid->Columns().IndexOfField(parts[1]);
      // The index must be tested before it is used to reach into the columns.
      if (index < 0) throw ScriptError(grid->Name() + " has no column of field " + parts[1]);
      return ButtonStyleName(grid->Columns()[index].ButtonStyle());
    }
  }
  if (auto* source = dynamic_cast<platform::TDataSource*>(&c)) {
    if (parts.size() == 2 && parts[1] == "State") return StateName(source->State());
  }
  // ControlProperty knows a component and one property, so a third part that nothing above has
  // used is an error.
  if (parts.size() != 2) throw ScriptError("expect: unknown expectation " + Quoted(subject));
  try {
    return ControlProperty(c, parts[1]);
  } catch (const ProbeError& e) {
    throw ScriptError(e.what());
  }
}

}  // namespace host
