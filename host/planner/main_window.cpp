#include "host/planner/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <utility>

#include "host/planner/language.h"

namespace host::planner {

MainWindow::MainWindow(std::function<void()> open_screen, std::function<bool()> may_close)
    : area_(new QMdiArea(this)), may_close_(std::move(may_close)) {
  setWindowTitle(AppName());
  setCentralWidget(area_);
  area_->setBackground(QColor(128, 128, 128));

  QMenu* file = menuBar()->addMenu(QStringLiteral("&Arquivo"));
  QAction* quit = file->addAction(QStringLiteral("Sai&r"));
  connect(quit, &QAction::triggered, this, &QWidget::close);

  QMenu* modules = menuBar()->addMenu(QStringLiteral("&Planejamento"));
  open_screen_ = modules->addAction(QStringLiteral("Planejamento de Equipe"));
  connect(open_screen_, &QAction::triggered, this, [open = std::move(open_screen)] { open(); });

  window_menu_ = menuBar()->addMenu(QStringLiteral("&Janela"));
  connect(window_menu_, &QMenu::aboutToShow, this, [this] { FillWindowMenu(); });
  FillWindowMenu();
}

void MainWindow::FillWindowMenu() {
  window_menu_->clear();
  connect(window_menu_->addAction(QStringLiteral("Em &cascata")), &QAction::triggered, area_,
          &QMdiArea::cascadeSubWindows);
  connect(window_menu_->addAction(QStringLiteral("&Lado a lado")), &QAction::triggered, area_,
          &QMdiArea::tileSubWindows);
  const QList<QMdiSubWindow*> windows = area_->subWindowList();
  if (!windows.isEmpty()) window_menu_->addSeparator();
  int n = 0;
  for (QMdiSubWindow* w : windows) {
    if (!w->isVisible()) continue;
    QAction* a = window_menu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
    a->setCheckable(true);
    a->setChecked(w == area_->activeSubWindow());
    connect(a, &QAction::triggered, area_, [this, w] {
      if (w->isMinimized()) w->showNormal();
      area_->setActiveSubWindow(w);
    });
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (busy_ || (may_close_ && !may_close_())) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

}  // namespace host::planner
