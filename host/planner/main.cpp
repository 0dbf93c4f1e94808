// planner: the desktop host. An MDI main window whose menu opens "Planejamento de
// Equipe" by loading the screen package and calling its IniProc; the screen runs on
// the Qt back end of the windowing layer.
//   planner                                  the desktop application
//   planner --script FILE.scn [--screenshot OUT.png]
//                                            runs a scenario on the real widgets (as
//                                            planner-script does headless) and saves
//                                            the main window as the user sees it
// Exit status for --script: 0 when every expectation holds, 1 when a line fails, 2 for
// a wrong command line.
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QLocale>

#include "framework/mko/host_config.h"
#include "host/host_paths.h"
#include "host/planner/desktop_host.h"
#include "host/planner/language.h"
#include "host/planner/main_window.h"
#include "host/planner/window_probe.h"
#include "host/scenario.h"
#include "host/scenario_file.h"
#include "host/scenario_runner.h"
#include "host/service_log.h"
#include "platform/core/version.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_dialogs.h"
#include "platform/ui/qt/qt_script_dialogs.h"

namespace {

constexpr const char* kUsage =
    "usage: planner [--script FILE.scn [--screenshot OUT.png]]\n"
    "       planner --help | --version\n"
    "  Without arguments: the desktop application.\n"
    "  --script FILE.scn     runs the scenario on the real widgets; exits 0 when every\n"
    "                        expectation holds, 1 otherwise (offscreen when no display)\n"
    "  --screenshot OUT.png  after the scenario, saves the main window as shown\n"
    "  PLANNER_CONFIG        host configuration file (default: planner.ini beside this program)\n"
    "  PLANNER_SERVER        the planner-server a scenario starts\n"
    "  PLANNER_PACKAGE_PATH  folders (':'-separated) searched first for the screen package\n"
    "  PLANNER_PROBE         file the desktop application keeps what its window shows in\n";

struct Arguments {
  bool help = false;
  bool version = false;
  std::optional<std::string> script;
  std::optional<std::string> screenshot;
};

// Throws std::runtime_error for a command line it does not understand.
Arguments ParseArguments(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      a.help = true;
    } else if (arg == "--version") {
      a.version = true;
    } else if ((arg == "--script" || arg == "--screenshot") && i + 1 < argc) {
      (arg == "--script" ? a.script : a.screenshot) = argv[++i];
    } else {
      throw std::runtime_error("unknown argument " + arg);
    }
  }
  if (a.screenshot && !a.script) throw std::runtime_error("--screenshot needs --script");
  return a;
}

// Number texts of the program (JSON, SQL parameters) stay independent of the user's
// locale; the screen's formats come from the host configuration's locale instead.
void KeepNumbersPortable() { std::setlocale(LC_NUMERIC, "C"); }

// Qt's own texts (dialog buttons, dates) follow the user's locale, Brazilian
// Portuguese when the user has none.
void UseUserLocaleForQt() {
  const QLocale user = QLocale::system();
  if (user.language() == QLocale::C || user.name() == QLatin1String("C")) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  }
}

int RunScript(const std::string& file, const std::optional<std::string>& screenshot) {
  std::vector<host::Command> commands;
  try {
    commands = host::ParseScenario(host::ReadScenarioFile(file));
  } catch (const host::ScenarioFileRefused& e) {
    std::cerr << "planner: " << e.what() << "\n";
    return 2;
  } catch (const host::ScenarioError& e) {
    std::cerr << host::ParseErrorLine(file, e) << "\n";
    return 1;
  }

  host::planner::MainWindow window([] {});
  window.OpenScreenAction()->setEnabled(false);  // the scenario opens the screen
  window.resize(905, 640);
  window.show();
  platform::qt::QtBackend backend;
  backend.SetMainWindow(&window, window.Area());
  backend.SetGlyphProvider(host::planner::ToolbarGlyph);
  platform::qt::QtDialogs shown(&window);
  platform::qt::QtScriptDialogs dialogs(shown);
  host::planner::CallRunnerScope calls(shown, window);

  bool ok = false;
  try {
    host::RunnerOptions options = host::HostRunnerOptions(file);
    options.backend = &backend;
    options.dialogs = &dialogs;
    host::ScenarioRunner runner(std::move(options), framework::HostConfig::LoadDefault());
    ok = runner.Run(commands, std::cerr);
    QApplication::processEvents();
    if (screenshot) {
      const QImage image = platform::qt::QtScriptDialogs::Screenshot(window);
      if (!image.save(QString::fromStdString(*screenshot), "PNG")) {
        std::cerr << "planner: cannot write " << *screenshot << "\n";
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << file << ": " << e.what() << "\n";
    return 1;
  }
  if (!ok) return 1;
  std::cout << file << ": every expectation holds (" << commands.size() << " commands)\n";
  return 0;
}

int RunDesktop(QApplication& qapp) {
  try {
    framework::ApplyHostLocale();
  } catch (const std::exception& e) {
    std::cerr << "planner: " << e.what() << "\n";
    return 1;
  }
  host::planner::DesktopHost desktop(host::PackagePath(host::ProgramDir()));
  // For a program that drives the window from outside: what it shows, in a file.
  std::optional<host::planner::WindowProbe> probe;
  if (const char* path = std::getenv("PLANNER_PROBE"); path && *path) {
    probe.emplace(desktop.Window(), QString::fromLocal8Bit(path));
  }
  return qapp.exec();
}

}  // namespace

// Fontconfig, which Qt's platforms load, keeps its configuration for the life of the
// process, Qt's input devices (the primary keyboard) live as long, and Qt's core now
// and then leaves a block of its own thread bookkeeping (allocated inside Qt); a
// sanitizer build's leak check is told so. An object of ours that leaks is still
// reported: its allocation is ours.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6Core.so\nleak:QInputDevice\n";
}
#endif

int main(int argc, char** argv) {
  Arguments args;
  try {
    args = ParseArguments(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "planner: " << e.what() << "\n" << kUsage;
    return 2;
  }
  if (args.help) {
    std::cout << kUsage;
    return 0;
  }
  if (args.version) {
    std::cout << "planner " << platform::ProgramVersion() << "\n";
    return 0;
  }
  // A scenario needs no screen: without a display it runs offscreen.
  if (args.script && !std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  host::LogServiceConnections("planner");
  host::LogDatabaseFailures("planner");
  QApplication qapp(argc, argv);
  QApplication::setApplicationDisplayName(host::planner::AppName());
  QApplication::setWindowIcon(host::planner::AppIcon());
  KeepNumbersPortable();
  UseUserLocaleForQt();
  host::planner::LoadQtTranslations(QLocale());
  if (args.script) return RunScript(*args.script, args.screenshot);
  return RunDesktop(qapp);
}
