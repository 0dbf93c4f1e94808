/*
 * Builds an MDI main window's menus and arranges its child windows. A child's opening size lives
 * in a dynamic property on the child itself, written on its first activation or its first
 * arrangement and read back by both Cascade and Tile. The window list is rebuilt whenever its menu
 * is about to open, so no other code has to report children that open, close or change title.
 */
#include "host/planner/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <utility>
#include <vector>

#include "host/planner/host_texts.h"
#include "host/planner/language.h"

namespace host::planner {

MainWindow::~MainWindow() { QObject::disconnect(area_, nullptr, this, nullptr); }

MainWindow::MainWindow(std::function<void()> open_screen, std::function<bool()> may_close)
    : area_(new QMdiArea(this)), may_close_(std::move(may_close)) {
  setWindowTitle(AppName());
  setCentralWidget(area_);
  area_->setBackground(QColor(128, 128, 128));

  QMenu* file = menuBar()->addMenu(QString::fromUtf8(texts::kFileMenu));
  QAction* quit = file->addAction(QString::fromUtf8(texts::kQuit));
  connect(quit, &QAction::triggered, this, &QWidget::close);

  QMenu* modules = menuBar()->addMenu(QString::fromUtf8(texts::kPlanningMenu));
  open_screen_ = modules->addAction(QString::fromUtf8(texts::kOpenScreen));
  // The action keeps the callback, which must not be empty: calling an empty std::function throws.
  connect(open_screen_, &QAction::triggered, this, [open = std::move(open_screen)] { open(); });

  window_menu_ = menuBar()->addMenu(QString::fromUtf8(texts::kWindowMenu));
  connect(window_menu_, &QMenu::aboutToShow, this, [this] { FillWindowMenu(); });
  connect(area_, &QMdiArea::subWindowActivated, this, &MainWindow::Remember);
  FillWindowMenu();
}

void MainWindow::FillWindowMenu() {
  // clear() also deletes the actions the menu owns, and their connections go with them, so
  // repeated fills do not pile up.
  window_menu_->clear();
  connect(window_menu_->addAction(QString::fromUtf8(texts::kCascade)), &QAction::triggered, this,
          &MainWindow::Cascade);
  connect(window_menu_->addAction(QString::fromUtf8(texts::kTile)), &QAction::triggered, this,
          &MainWindow::Tile);
  const QList<QMdiSubWindow*> windows = area_->subWindowList();
  if (!windows.isEmpty()) window_menu_->addSeparator();
  int n = 0;
  for (QMdiSubWindow* w : windows) {
    // Hidden children get no number: with the second of three hidden, the entries are 1 and 2.
    if (!w->isVisible()) continue;
    QAction* a = window_menu_->addAction(
        QString::fromUtf8(texts::kWindowEntry).arg(++n).arg(w->windowTitle()));
    a->setCheckable(true);
    a->setChecked(w == area_->activeSubWindow());
    connect(a, &QAction::triggered, area_, [this, w] {
      if (w->isMinimized()) w->showNormal();
      area_->setActiveSubWindow(w);
    });
  }
}

namespace {

// Dynamic property holding a QSize. Writers check that it is not yet valid, so the first recorded
// size stays.
constexpr const char* kOpenedSize = "plannerOpenedSize";

// The children to arrange, each remembering the size it opened with.
QList<QMdiSubWindow*> Arranged(QMdiArea& area) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* w : area.subWindowList()) {
    if (!w->isVisible() || w->isMinimized()) continue;
    // Restored before the size is read, or a child not yet recorded would remember its maximized
    // size.
    if (w->isMaximized()) w->showNormal();
    if (!w->property(kOpenedSize).isValid()) w->setProperty(kOpenedSize, w->size());
    windows << w;
  }
  return windows;
}

}  // namespace

// Qt passes null when no child is active any more.
void MainWindow::Remember(QMdiSubWindow* window) {
  if (window && !window->property(kOpenedSize).isValid()) {
    window->setProperty(kOpenedSize, window->size());
  }
}

// Bounds each dimension separately: a child opened at 600x200 gives 480x200. The property must
// already be set, which Arranged sees to for both arrangements.
QSize MainWindow::UsableSize(QMdiSubWindow* window) const {
  const QSize opened = window->property(kOpenedSize).toSize();
  return opened.boundedTo(QSize(kUsableWidth, kUsableHeight));
}

void MainWindow::Cascade() {
  // Qt's cascade sizes each child to its size hint, a stub for a screen whose controls
  // sit at fixed places: each keeps the size it opened with, as far as the area allows.
  const QList<QMdiSubWindow*> windows = Arranged(*area_);
  area_->cascadeSubWindows();
  const QSize room = area_->viewport()->size();
  for (QMdiSubWindow* w : windows) {
    const QSize fit = w->property(kOpenedSize)
                          .toSize()
                          .boundedTo(QSize(room.width() - w->x(), room.height() - w->y()));
    // The usable size wins over the room left. In a 400x300 area, a child opened at 800x600 and
    // placed at (100, 100) has 300x200 left, yet becomes 480x320 and runs past the edge.
    w->resize(fit.expandedTo(UsableSize(w)));
  }
}

void MainWindow::Tile() {
  // Many children share the area; none gets smaller than a usable size (they overlap
  // instead).
  const QList<QMdiSubWindow*> windows = Arranged(*area_);
  std::vector<QSize> minimum;
  for (QMdiSubWindow* w : windows) {
    minimum.push_back(w->minimumSize());
    // tileSubWindows() respects minimum sizes, so a raised minimum is what stops it from shrinking
    // a child too far. The child's own minimum is kept at the same index as in `windows`.
    w->setMinimumSize(UsableSize(w));
  }
  area_->tileSubWindows();
  // Given back so that the user can still shrink a child by hand afterwards.
  for (size_t i = 0; i < minimum.size(); ++i) windows[i]->setMinimumSize(minimum[i]);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // busy_ is tested first, so may_close_ is not asked during a remote call. Without a may_close_
  // the window closes freely.
  if (busy_ || (may_close_ && !may_close_())) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

}  // namespace host::planner
