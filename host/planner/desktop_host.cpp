#include "host/planner/desktop_host.h"

#include <functional>
#include <utility>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "framework/mko/dtmdbgeral.h"
#include "platform/net/call_trace.h"
#include "platform/ui/form.h"
#include "platform/ui/speedbutton.h"

namespace host::planner {
namespace {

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

}  // namespace

QIcon ToolbarGlyph(const platform::TSpeedButton& button) {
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

CallRunnerScope::CallRunnerScope(platform::qt::QtDialogs& dialogs, MainWindow& window) {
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

CallRunnerScope::~CallRunnerScope() { platform::SetCallRunner({}); }

DesktopHost::DesktopHost(std::vector<std::filesystem::path> package_path)
    : window_([this] { OpenScreen(); },
              [this] {
                // Every window is asked, as at any quit: a screen with a line being
                // typed saves it, or refuses and shows why.
                if (!app_ || !app_->MainForm()) return true;
                bool agreed = false;
                platform::RunUserAction([&] { agreed = app_->MainForm()->CloseQuery(); });
                return agreed;
              }),
      dialogs_(&window_),
      calls_(dialogs_, window_),
      package_(std::make_unique<ScreenPackage>(std::move(package_path))) {
  window_.resize(1000, 720);
  backend_.SetMainWindow(&window_, window_.Area());
  backend_.SetGlyphProvider(ToolbarGlyph);
  app_ = std::make_unique<platform::TApplication>(backend_, dialogs_);
  platform::TForm* main_form = nullptr;
  app_->CreateForm(main_form);
  main_form->SetName("frmPrincipal");
  main_form->SetFormStyle(platform::TFormStyle::fsMDIForm);
  main_form->Show();
  auto* data_module = new framework::TdtmDBGeral(app_.get());
  window_.show();
  platform::RunUserAction([data_module] { data_module->OpenFromConfig(); });
}

DesktopHost::~DesktopHost() {
  app_.reset();
  package_.reset();
}

void DesktopHost::OpenScreen() {
  platform::RunUserAction([this] { package_->IniProc(); });
}

}  // namespace host::planner
