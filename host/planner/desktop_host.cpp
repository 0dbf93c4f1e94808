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

// Drawn pictures for commands the style has none for.
enum class Drawn { kMagnifier, kCopyMonth, kExport };

QIcon DrawnGlyph(Drawn kind) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(40, 70, 140);
  p.setPen(QPen(ink, kind == Drawn::kMagnifier ? 2 : 1.2));
  switch (kind) {
    case Drawn::kMagnifier:
      p.drawEllipse(QRectF(2, 2, 8, 8));
      p.drawLine(QPointF(9, 9), QPointF(14, 14));
      break;
    case Drawn::kCopyMonth:
      // Two calendar pages, the month before behind this one.
      p.setBrush(QColor(220, 228, 245));
      p.drawRect(QRectF(1.5, 1.5, 9, 9));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(5.5, 5.5, 9, 9));
      p.fillRect(QRectF(6, 6, 8.5, 2.5), ink);
      break;
    case Drawn::kExport:
      // A sheet's grid with an arrow leaving it.
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 3.5, 9, 11));
      p.drawLine(QPointF(1.5, 7.5), QPointF(10.5, 7.5));
      p.drawLine(QPointF(1.5, 11), QPointF(10.5, 11));
      p.drawLine(QPointF(6, 3.5), QPointF(6, 14.5));
      p.setPen(QPen(QColor(30, 130, 60), 2));
      p.drawLine(QPointF(8, 6), QPointF(14.5, 6));
      p.drawLine(QPointF(12, 3), QPointF(14.5, 6));
      p.drawLine(QPointF(12, 9), QPointF(14.5, 6));
      break;
  }
  return QIcon(pixmap);
}

// A command of the screen's own with no picture of its own: the first two letters of its
// hint in a framed square ("Ap" and "Au" told apart), so the toolbar never clips a
// caption.
QIcon LetterGlyph(const std::string& hint) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(40, 70, 140);
  p.setPen(QPen(ink, 1.2));
  p.setBrush(QColor(220, 228, 245));
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
  QFont font = p.font();
  font.setPixelSize(8);
  font.setBold(true);
  p.setFont(font);
  QString text = QString::fromStdString(hint).left(2);
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  p.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, text);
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
  // The month commands ("Copiar mês anterior", "Exportar") by their names: their
  // captions are too long for a toolbar button and stay in the tooltip.
  if (button.Name() == "sbtComandoA") return DrawnGlyph(Drawn::kCopyMonth);
  if (button.Name() == "sbtComandoB") return DrawnGlyph(Drawn::kExport);
  if (button.Hint() == "Pesquisar") return DrawnGlyph(Drawn::kMagnifier);
  // The screen's own commands sit on the toolbar after the print button.
  if (button.Parent() != nullptr && button.Parent()->Name() == "panMenu" &&
      !button.Hint().empty()) {
    return LetterGlyph(button.Hint());
  }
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
  // Three bars, each 6 shorter than the one above: they start at x = 8 and end at 30, 24 and 18,
  // at y = 10, 16 and 22.
  for (int i = 0; i < 3; ++i)
    p.drawLine(QPointF(8, 10 + i * 6), QPointF(8 + 6 * (3 - i) + 4, 10 + i * 6));
  return QIcon(pixmap);
}

CallRunnerScope::CallRunnerScope(platform::qt::QtDialogs& dialogs, MainWindow& window) {
  // The runner is process-wide and holds references, so the dialogs and the window must outlive
  // this scope.
  platform::SetCallRunner([&dialogs, &window](const std::function<void()>& work) {
    window.SetBusy(true);
    try {
      dialogs.RunCall(work);
    } catch (...) {
      // Cleared on failure too; otherwise the window would refuse to close after a call that
      // threw.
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
  // The forms go first because their code lives in the package and must still be loaded while they
  // are destroyed.
  app_.reset();
  package_.reset();
}

void DesktopHost::OpenScreen() {
  platform::RunUserAction([this] { package_->IniProc(); });
}

}  // namespace host::planner
