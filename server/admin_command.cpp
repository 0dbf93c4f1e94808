/*
 * Turns a command line into one operation on the database and a text report. Parse separates
 * options from words, picks the command and checks that the options fit it; only then does Run
 * open the database, bring its schema up to date and carry out the command through AccountStore or
 * ImportAbsences. Faults travel as exceptions, and the stage that catches them decides the exit
 * status: AdminUsageError while parsing gives 2 and the usage text, any standard exception from
 * Run gives 1 and its message alone.
 */
#include "server/admin_command.h"

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/core/version.h"
#include "server/absence_import.h"
#include "server/accounts.h"
#include "server/database_file.h"
#include "server/password_hash.h"
#include "server/request_guard.h"
#include "server/schema.h"

namespace server {
namespace {

// RunAdmin catches this type only around parsing. Thrown from inside Run it would count as an
// ordinary failure, with status 1 and no usage text.
class AdminUsageError : public platform::Exception {
  using Exception::Exception;
};

struct AdminArgs {
  // For import-absences `login` holds the path of the FILE; Run hands it over before any login is
  // normalised.
  std::string db_url, command, login;
  std::map<std::string, std::string> values;  // --name, --role, --teams, --add, --remove
  bool password = false;
  bool directory = false;  // --directory: the directory checks the password
  bool help = false;
  bool version = false;
};

// The options into `a`; the words that are not options, in order.
std::vector<std::string> ReadOptions(const std::vector<std::string>& args, AdminArgs& a) {
  // The options that consume the argument after them. One that is missing here is refused as
  // unknown, even if CheckOptionsFit allows it.
  static const std::set<std::string> kValued = {"--db",    "--name", "--role",
                                                "--teams", "--add",  "--remove"};
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      a.help = true;
    } else if (arg == "--version") {
      a.version = true;
    } else if (arg == "--password") {
      a.password = true;
    } else if (arg == "--directory") {
      a.directory = true;
    } else if (kValued.contains(arg)) {
      // The next argument is taken as the value whatever it looks like: in "--name --role" the
      // name is "--role".
      if (i + 1 >= args.size()) throw AdminUsageError(arg + " needs a value");
      if (arg == "--db") {
        a.db_url = args[++i];
      } else {
        // A repeated option keeps its last value: "--add 0000000001 --add 0000000002" adds only
        // the second team. Several teams go in one value, separated by commas.
        a.values[arg] = args[++i];
      }
    } else if (arg.starts_with("-")) {
      throw AdminUsageError("unknown option \"" + arg + "\"");
    } else {
      words.push_back(arg);
    }
  }
  return words;
}

// The command and its LOGIN (or FILE) from the words.
void ReadCommand(const std::vector<std::string>& words, AdminArgs& a) {
  if (words.empty()) throw AdminUsageError("a command is required");
  a.command = words[0];
  // import-absences takes a FILE where the other commands take a LOGIN.
  const bool needs_login = a.command != "list";
  // Never echoed: a password typed here by mistake would land in a log or a terminal.
  if (words.size() > (needs_login ? 2u : 1u)) {
    throw AdminUsageError(
        "unexpected argument after the command (a password is never given on the command "
        "line: it is read from the terminal or standard input)");
  }
  if (needs_login) {
    if (words.size() < 2) {
      throw AdminUsageError(a.command +
                            (a.command == "import-absences" ? " needs a FILE" : " needs a LOGIN"));
    }
    a.login = words[1];
  }
}

// Each option goes with the command, and the command has the options it needs.
void CheckOptionsFit(const AdminArgs& a) {
  // Serves both as the list of known commands and as the options each accepts. A new command needs
  // an entry here, a branch in Run and its lines in AdminUsage.
  static const std::map<std::string, std::set<std::string>> kAllowed = {
      {"list", {}},
      {"add", {"--name", "--role", "--teams", "--directory"}},
      {"change", {"--name", "--role", "--password", "--directory"}},
      {"deactivate", {}},
      {"activate", {}},
      {"teams", {"--add", "--remove"}},
      {"import-absences", {}},
  };
  const auto allowed = kAllowed.find(a.command);
  if (allowed == kAllowed.end()) throw AdminUsageError("unknown command \"" + a.command + "\"");
  for (const auto& [option, value] : a.values) {
    if (!allowed->second.contains(option)) {
      throw AdminUsageError(option + " does not go with " + a.command);
    }
  }
  if (a.password && !allowed->second.contains("--password")) {
    throw AdminUsageError("--password does not go with " + a.command);
  }
  if (a.directory && !allowed->second.contains("--directory")) {
    throw AdminUsageError("--directory does not go with " + a.command);
  }
  // Both would set the same member, password_hash: one to a new hash, the other to the directory
  // marker.
  if (a.directory && a.password) {
    throw AdminUsageError("--directory and --password exclude each other");
  }
  if (a.command == "add" && (!a.values.contains("--name") || !a.values.contains("--role"))) {
    throw AdminUsageError("add needs --name and --role");
  }
  if (a.command == "change" && a.values.empty() && !a.password && !a.directory) {
    throw AdminUsageError("change needs --name, --role, --password or --directory");
  }
  if (a.command == "teams" && a.values.empty()) {
    throw AdminUsageError("teams needs --add or --remove");
  }
}

AdminArgs Parse(const std::vector<std::string>& args) {
  AdminArgs a;
  const std::vector<std::string> words = ReadOptions(args, a);
  // Returns before the database and the command are required, so "--help" works alone. The options
  // have all been read by then, so an unknown one beside it is still refused.
  if (a.help || a.version) return a;
  if (a.db_url.empty()) throw AdminUsageError("--db URL is required");
  ReadCommand(words, a);
  CheckOptionsFit(a);
  return a;
}

// Used twice for the same value: RunAdmin calls it to reject a wrong role as a usage error, Run to
// obtain the role.
Role RoleOf(const std::string& name) {
  if (const auto role = ParseRole(name)) return *role;
  throw AdminUsageError("--role is administrator, planner or reader, not \"" + name + "\"");
}

// An option that was not given yields an empty list, which Add and ChangeTeams take as no teams.
std::vector<std::string> List(const AdminArgs& a, const char* option) {
  std::vector<std::string> items;
  if (const auto it = a.values.find(option); it != a.values.end()) AppendList(it->second, items);
  return items;
}

// PasswordProblem returns an empty text for an acceptable password. Run calls this before Add or
// Change opens its transaction, so the database is not locked while someone types.
std::string NewPasswordHash(const std::string& login, const PasswordReader& read_password) {
  std::string password = read_password(login);
  const std::string problem = PasswordProblem(password);
  if (!problem.empty()) throw AccountError(problem);
  std::string hash = HashPassword(password);
  // The password leaves memory as soon as it is hashed.
  std::fill(password.begin(), password.end(), '\0');
  return hash;
}

// The team codes share one field, joined by commas. An account without teams keeps that field
// empty, so a local row still has five: "ana", "Ana", "reader", "yes" and an empty one.
std::string Describe(const Account& a) {
  std::string teams;
  for (const std::string& t : a.teams) teams += (teams.empty() ? "" : ",") + t;
  // A directory account's row ends with a sixth field; a local one's has five.
  return a.login + "\t" + a.name + "\t" + std::string(RoleName(a.role)) + "\t" +
         (a.active ? "yes" : "no") + "\t" + teams + (a.directory ? "\tdirectory" : "") + "\n";
}

// The bytes of an absences file; no export of a year of absences comes near the limit.
std::string ReadImportFile(const std::string& path) {
  // 64 << 20 is 67,108,864 bytes; a file of exactly that size is still accepted.
  constexpr std::streamoff kMaxBytes = 64 << 20;
  // Opened as binary so that the importer gets the bytes unaltered.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw platform::Exception("cannot read the file \"" + path + "\"");
  // The size is found by seeking to the end, before anything is loaded into memory; the position
  // must then go back to the start or the copy would be empty.
  in.seekg(0, std::ios::end);
  if (in.tellg() > kMaxBytes) {
    throw platform::Exception("the file \"" + path + "\" is larger than 64 MiB");
  }
  in.seekg(0);
  std::ostringstream bytes;
  // Copying an empty file sets the failure flag of `bytes`, but str() still returns an empty
  // string, so the importer receives no bytes.
  bytes << in.rdbuf();
  return bytes.str();
}

void Run(const AdminArgs& a, const PasswordReader& read_password, std::string& out) {
  CheckDatabaseFile(a.db_url, false);
  auto db = platform::Database::Open(a.db_url);
  // Runs for each command, so even "list" may alter the database when its schema is behind.
  MigrateSchema(*db);
  if (a.command == "import-absences") {
    const AbsenceImport report = ImportAbsences(*db, ReadImportFile(a.login));
    // Thrown so that the refused lines go to `err` with exit status 1, while `out` stays free for
    // what was written.
    if (!report.refused.empty()) throw platform::Exception(ImportReportText(report));
    out += ImportReportText(report);
    return;
  }
  AccountStore store(*db);
  const std::string header = "LOGIN\tNAME\tROLE\tACTIVE\tTEAMS\n";
  if (a.command == "list") {
    out += header;
    for (const Account& account : store.List()) out += Describe(account);
    return;
  }
  // Normalised once, so the messages, the password prompt and the final lookup show the login as
  // stored.
  const std::string login = NormalLogin(a.login);
  if (a.command == "add") {
    Account account;
    account.login = login;
    account.name = a.values.at("--name");
    account.role = RoleOf(a.values.at("--role"));
    account.teams = List(a, "--teams");
    // Looked up before the password is asked for, so nobody types one in vain. Add checks again
    // inside its transaction, since another process may take the login in the meantime.
    if (store.Find(login)) throw AccountError("the login \"" + login + "\" is taken");
    store.Add(account,
              a.directory ? std::string(kDirectoryMarker) : NewPasswordHash(login, read_password));
  } else if (a.command == "change") {
    AccountChange change;
    if (a.values.contains("--name")) change.name = a.values.at("--name");
    if (a.values.contains("--role")) change.role = RoleOf(a.values.at("--role"));
    // Also ahead of the password prompt; Change repeats the check under its lock.
    if (!store.Find(login)) throw AccountError("there is no account \"" + login + "\"");
    if (a.password) change.password_hash = NewPasswordHash(login, read_password);
    if (a.directory) change.password_hash = std::string(kDirectoryMarker);
    store.Change(login, change);
  } else if (a.command == "deactivate" || a.command == "activate") {
    AccountChange change;
    // Only this member is set, so name, role and password stay as they are. Store.Change ends the
    // sessions when the value is false; activating ends none.
    change.active = a.command == "activate";
    store.Change(login, change);
  } else if (a.command == "teams") {
    store.ChangeTeams(login, List(a, "--add"), List(a, "--remove"));
  }
  // Read back after the change, so the row shows what the database now holds, with the login in
  // lower case and the teams sorted.
  out += header + Describe(*store.Find(login));
}

}  // namespace

// Goes to `out` for --help and to `err` after a usage error.
const char* AdminUsage() {
  return "usage: planner-admin --db URL list\n"
         "       planner-admin --db URL add LOGIN --name NAME --role ROLE [--teams TEAM,...]\n"
         "                     [--directory]\n"
         "       planner-admin --db URL change LOGIN [--name NAME] [--role ROLE]\n"
         "                     [--password | --directory]\n"
         "       planner-admin --db URL deactivate LOGIN\n"
         "       planner-admin --db URL activate LOGIN\n"
         "       planner-admin --db URL teams LOGIN [--add TEAM,...] [--remove TEAM,...]\n"
         "       planner-admin --db URL import-absences FILE\n"
         "       planner-admin --help | --version\n"
         "  --db URL          the service's database, as planner-server --db takes it\n"
         "  --name NAME       the display name\n"
         "  --role ROLE       administrator (everything, accounts included), planner (reads\n"
         "                    every team, writes its own teams' plans) or reader (reads)\n"
         "  --teams TEAM,...  the teams a planner plans (codes as stored: 0000000001)\n"
         "  --add, --remove TEAM,...  assign teams, or withdraw them\n"
         "  --password        set a new password (a directory account becomes local)\n"
         "  --directory       the account signs in through the directory (planner-server\n"
         "                    --directory-uri), which checks its password; none is kept\n"
         "                    here. Its row in the list ends with a field \"directory\"\n"
         "  --help            this text\n"
         "  --version         the version of this program\n"
         "add (without --directory) and change --password read the password from the terminal "
         "(asked twice,\n"
         "not shown) or the first line of standard input; never from the arguments.\n"
         "import-absences writes the absences of FILE (operador;início;fim;tipo[;horas por\n"
         "dia], dates dd/mm/aaaa, UTF-8 or Windows-1252), all of them or, when a line is\n"
         "refused, none; importing a file again changes nothing.\n";
}

// A PasswordReader that throws is caught with the faults of Run and gives 1, before the store has
// written anything.
int RunAdmin(const std::vector<std::string>& args, const PasswordReader& read_password,
             std::string& out, std::string& err) {
  AdminArgs a;
  try {
    a = Parse(args);
    if (a.help) {
      out += AdminUsage();
      return 0;
    }
    if (a.version) {
      out += std::string("planner-admin ") + platform::ProgramVersion() + "\n";
      return 0;
    }
    // A role given wrong is a wrong command line, found before anything is opened.
    if (a.values.contains("--role")) RoleOf(a.values.at("--role"));
  } catch (const AdminUsageError& e) {
    err += std::string("planner-admin: ") + e.what() + "\n" + AdminUsage();
    return 2;
  }
  try {
    Run(a, read_password, out);
    return 0;
  } catch (const std::exception& e) {
    err += std::string("planner-admin: ") + e.what() + "\n";
    return 1;
  }
}

}  // namespace server
