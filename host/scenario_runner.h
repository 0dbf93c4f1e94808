// ScenarioRunner: runs a parsed scenario against the real screen package, a real
// planner-server and a real database, through the headless host.
//
// Commands run in file order; the first expectation that does not hold, or the first
// command that cannot be carried out (a control the screen does not have, a service
// that will not start, a package that will not load), ends the run with a report
// naming its line. User actions (focus, type, key, click, pick, spin, row, column,
// editbutton, open, activate, deactivate, close) behave as in the desktop host's event loop:
// an exception they raise goes to the application's standard error display, where
// `expect error` finds it, and forms closed to be freed are released after each.
//
// Resources: the runner owns the temporary folder (databases, port file, server log),
// the planner-server it started and the loaded package; its destructor destroys the
// screens, unloads the package, stops the server by its PID and removes the folder,
// also after a failure or an exception.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/mko/host_config.h"
#include "host/headless_host.h"
#include "host/scenario.h"
#include "host/scenario_commands.h"
#include "host/screen_package.h"
#include "host/server_process.h"
#include "host/temp_dir.h"
#include "platform/sql/database.h"
#include "platform/ui/dialogs.h"

namespace host {

struct RunnerOptions {
  std::filesystem::path server_executable;          // planner-server
  std::vector<std::filesystem::path> package_path;  // where the packages are looked for
  std::string scenario_name = "scenario";           // names the file in reports
  // The desktop host runs scenarios on its own widgets: its back end and scripted
  // dialogs, which must outlive the runner. Null: the headless ones.
  platform::UiBackend* backend = nullptr;
  platform::HeadlessDialogs* dialogs = nullptr;
};

class ScenarioRunner {
 public:
  // Installs `config` as the host configuration (with its [locale] overrides over the
  // Brazilian Portuguese formats, so that a scenario reads the same on every machine)
  // and creates the headless host. Throws platform::Exception when the configuration
  // is unusable.
  ScenarioRunner(RunnerOptions options, framework::HostConfig config);
  ~ScenarioRunner();
  ScenarioRunner(const ScenarioRunner&) = delete;
  ScenarioRunner& operator=(const ScenarioRunner&) = delete;

  // Runs `commands` in order. True when all ran and every expectation held; otherwise
  // writes to `report` the file and line of the first failure, the line as written,
  // what was found (or the error), and the messages and errors shown but not checked,
  // and returns false.
  bool Run(const std::vector<Command>& commands, std::ostream& report);

  // The port of the running planner-server (0 when none), for tests.
  int ServerPort() const { return server_ ? server_->Port() : 0; }

  // For tools that drive the runner one command at a time and check the screen
  // between commands (the monkey test): the open screen (null when none), the package
  // with its globals, the scripted dialogs, and the service's database (null before
  // the first `service`).
  platform::TCustomForm* OpenScreen() const;
  const ScreenPackage& Package() const { return package_; }
  platform::HeadlessDialogs& Dialogs() { return host_.Dialogs(); }
  platform::Database* ServiceDb() const { return db_.get(); }

 private:
  void Execute(const Command& cmd);
  void Expect(const Command& cmd);

  // The commands, one a row of the language's table (host/scenario_commands.h).
  friend std::span<const CommandRow> ScenarioCommands();
  void Service(const Command& cmd);
  void Config(const Command& cmd);
  void Sql(const Command& cmd);
  void Load(const Command& cmd);
  void Answer(const Command& cmd);
  // `account LOGIN ROLE [TEAM...]`, `signin LOGIN`, `signout`.
  void Account(const Command& cmd);
  void SignIn(const Command& cmd);
  void Absences(const Command& cmd);
  void SignOut(const Command& cmd);
  // User actions on the screen.
  void Open(const Command& cmd);
  void Activate(const Command& cmd);
  void Deactivate(const Command& cmd);
  // `close screen`: the screen's window closed by its close button. `close host`: the
  // host's quit (its main window's close or its menu): every window asked; when all
  // agree, the screen is destroyed as the host does on leaving.
  void Close(const Command& cmd);
  void Focus(const Command& cmd);
  void Type(const Command& cmd);
  void Key(const Command& cmd);
  void Click(const Command& cmd);
  void Pick(const Command& cmd);
  void Spin(const Command& cmd);
  void Row(const Command& cmd);
  void Column(const Command& cmd);
  void EditButton(const Command& cmd);

  void FreshService(const std::optional<std::string>& today, bool tls);

  // What an expectation finds, as text.
  // The parts of Expect: what was shown or called (no "= VALUE"), a read-only table's
  // rows, a file's state or line, and the one-word states.
  void ExpectShown(const Command& cmd);
  void ExpectCalls(const std::vector<Token>& subject);
  std::string FoundTableText(const std::vector<Token>& subject) const;
  void ExpectFile(const std::vector<Token>& subject, const std::string& want);
  std::string FoundState(const std::string& what);
  std::string FoundGlobal(const std::string& name) const;
  std::string FoundDotted(const std::string& subject) const;
  std::string FoundDb(const std::string& sql) const;

  void ApplyConfig();
  void EnsureHostDatabase();
  platform::TCustomForm& Screen() const;
  platform::TComponent& OnScreen(const std::string& name) const;
  platform::Database& ServiceDatabase() const;
  TempDir& Temp();

  RunnerOptions options_;
  framework::HostConfig config_;
  // config_'s database URL, read at the first user action after each change of config_
  // (every user action checks the general database against it).
  std::optional<std::string> database_url_;
  std::unique_ptr<TempDir> temp_;
  int absence_files_ = 0;  // the absences files written so far
  std::unique_ptr<ServerProcess> server_;
  std::unique_ptr<platform::Database> db_;  // the service's database, for sql and expect db
  int services_started_ = 0;
  // Passwords of the accounts this scenario made on its service, by login: known only
  // to this process.
  std::map<std::string, std::string> passwords_;
  ScreenPackage package_;
  HeadlessHost host_;
  // Remote calls since the last `expect calls` or `expect trace`; the trace also holds
  // the wait animation's showings ("show 6") and closings ("hide"), in order.
  std::vector<std::string> calls_;
  std::vector<std::string> trace_;
  // The read-only table taken by the last `expect table "TITLE"`.
  std::optional<platform::TableRequest> table_;
};

}  // namespace host
