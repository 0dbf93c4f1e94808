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
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "framework/mko/dtmdbgeral.h"
#include "framework/mko/host_config.h"
#include "host/planner/host_paths.h"
#include "host/planner/main_window.h"
#include "host/scenario.h"
#include "host/scenario_runner.h"
#include "host/screen_package.h"
#include "platform/net/call_trace.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_dialogs.h"
#include "platform/ui/qt/qt_script_dialogs.h"
#include "platform/ui/speedbutton.h"

namespace {

constexpr const char* kUsage =
    "usage: planner [--script FILE.scn [--screenshot OUT.png]]\n"
    "  Without arguments: the desktop application.\n"
    "  --script FILE.scn     runs the scenario on the real widgets; exits 0 when every\n"
    "                        expectation holds, 1 otherwise (offscreen when no display)\n"
    "  --screenshot OUT.png  after the scenario, saves the main window as shown\n"
    "  PLANNER_CONFIG        host configuration file (default: planner.ini beside this program)\n"
    "  PLANNER_SERVER        the planner-server a scenario starts\n"
    "  PLANNER_PACKAGE_PATH  folders (':'-separated) searched first for the screen package\n";

struct Arguments {
  bool help = false;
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
    } else if ((arg == "--script" || arg == "--screenshot") && i + 1 < argc) {
      (arg == "--script" ? a.script : a.screenshot) = argv[++i];
    } else {
      throw std::runtime_error("unknown argument " + arg);
    }
  }
  if (a.screenshot && !a.script) throw std::runtime_error("--screenshot needs --script");
  return a;
}

// A drawn picture for commands the style has none for: a letter, or a magnifier.
QIcon DrawnGlyph(const QString& letter) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 70, 140), 2));
  if (letter.isEmpty()) {
    p.drawEllipse(QRectF(2, 2, 8, 8));
    p.drawLine(QPointF(9, 9), QPointF(14, 14));
  } else {
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    p.drawText(pixmap.rect(), Qt::AlignCenter, letter);
  }
  return QIcon(pixmap);
}

// The host's pictures for the standard toolbar's commands and the search button, by
// hint.
QIcon Glyph(const platform::TSpeedButton& button) {
  static const std::pair<const char*, QStyle::StandardPixmap> kGlyphs[] = {
      {"Incluir", QStyle::SP_FileDialogNewFolder},
      {"Alterar", QStyle::SP_FileDialogDetailedView},
      {"Excluir", QStyle::SP_TrashIcon},
      {"Cancelar", QStyle::SP_DialogCancelButton},
      {"Gravar", QStyle::SP_DialogSaveButton},
      {"Atualizar", QStyle::SP_BrowserReload},
      {"Imprimir", QStyle::SP_FileDialogContentsView}};
  for (const auto& [hint, pixmap] : kGlyphs) {
    if (button.Hint() == hint) return QApplication::style()->standardIcon(pixmap);
  }
  if (button.Hint() == "Comando A") return DrawnGlyph(QStringLiteral("A"));
  if (button.Hint() == "Comando B") return DrawnGlyph(QStringLiteral("B"));
  if (button.Hint() == "Pesquisar") return DrawnGlyph(QString());
  return {};
}

// The application's own picture, for its windows.
QIcon AppIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0, 102, 170));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  p.setPen(QPen(Qt::white, 3));
  for (int i = 0; i < 3; ++i)
    p.drawLine(QPointF(8, 10 + i * 6), QPointF(8 + 6 * (3 - i) + 4, 10 + i * 6));
  return QIcon(pixmap);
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

// Remote calls made under the wait animation keep the window painted.
class CallRunnerScope {
 public:
  CallRunnerScope(platform::qt::QtDialogs& dialogs, host::planner::MainWindow& window) {
    platform::SetCallRunner([&dialogs, &window](const std::function<void()>& work) {
      window.SetBusy(true);
      try {
        dialogs.RunCall(work);
      } catch (...) {
        window.SetBusy(false);
        throw;
      }
      window.SetBusy(false);
    });
  }
  ~CallRunnerScope() { platform::SetCallRunner({}); }
  CallRunnerScope(const CallRunnerScope&) = delete;
  CallRunnerScope& operator=(const CallRunnerScope&) = delete;
};

int RunScript(const std::string& file, const std::optional<std::string>& screenshot) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "planner: cannot read " << file << "\n";
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<host::Command> commands;
  try {
    commands = host::ParseScenario(text.str());
  } catch (const host::ScenarioError& e) {
    std::cerr << file << ":" << e.line() << ": " << e.what() << "\n";
    return 1;
  }

  host::planner::MainWindow window([] {});
  window.OpenScreenAction()->setEnabled(false);  // the scenario opens the screen
  window.resize(905, 640);
  window.show();
  platform::qt::QtBackend backend;
  backend.SetMainWindow(&window, window.Area());
  backend.SetGlyphProvider(Glyph);
  platform::qt::QtDialogs shown(&window);
  platform::qt::QtScriptDialogs dialogs(shown);
  CallRunnerScope calls(shown, window);

  bool ok = false;
  try {
    const std::filesystem::path program_dir = host::planner::ProgramDir();
    host::RunnerOptions options;
    options.server_executable = host::planner::ServerExecutable(program_dir);
    options.package_path = host::planner::PackagePath(program_dir);
    options.scenario_name = file;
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
  std::unique_ptr<host::ScreenPackage> package;
  host::planner::MainWindow window(
      [&package] { platform::RunUserAction([&package] { package->IniProc(); }); });
  window.resize(1000, 720);
  platform::qt::QtBackend backend;
  backend.SetMainWindow(&window, window.Area());
  backend.SetGlyphProvider(Glyph);
  platform::qt::QtDialogs dialogs(&window);
  CallRunnerScope calls(dialogs, window);
  package = std::make_unique<host::ScreenPackage>(
      host::planner::PackagePath(host::planner::ProgramDir()));

  int status = 0;
  {
    platform::TApplication app(backend, dialogs);
    platform::TForm* main_form = nullptr;
    app.CreateForm(main_form);
    main_form->SetName("frmPrincipal");
    main_form->SetFormStyle(platform::TFormStyle::fsMDIForm);
    main_form->Show();
    auto* data_module = new framework::TdtmDBGeral(&app);
    window.show();
    platform::RunUserAction([data_module] { data_module->OpenFromConfig(); });
    status = qapp.exec();
  }
  // The application's forms are gone; now the package may unload.
  package.reset();
  return status;
}

}  // namespace

// Fontconfig, which Qt's platforms load, keeps its configuration for the life of the
// process; a sanitizer build's leak check is told so.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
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
  // A scenario needs no screen: without a display it runs offscreen.
  if (args.script && !std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication qapp(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Planner"));
  QApplication::setWindowIcon(AppIcon());
  KeepNumbersPortable();
  UseUserLocaleForQt();
  if (args.script) return RunScript(*args.script, args.screenshot);
  return RunDesktop(qapp);
}
