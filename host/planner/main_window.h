// MainWindow: the desktop host's MDI main window. Its menus: "Arquivo" (quit),
// "Planejamento" with the entry that opens "Planejamento de Equipe" (the host's
// `open_screen` action), and "Janela", the list of open windows with cascade and tile.
// Cascading keeps each child at the size it opened with (as far as the area allows);
// tiling shrinks none below a usable size.
#pragma once

#include <functional>

#include <QMainWindow>
#include <QSize>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace host::planner {

class MainWindow : public QMainWindow {
 public:
  // `open_screen` runs when the user chooses "Planejamento de Equipe". `may_close` is
  // asked before the window closes (its close button or "Sair"); false keeps it open.
  explicit MainWindow(std::function<void()> open_screen, std::function<bool()> may_close = {});
  // Lets go of the area's signals first: its windows, closed as the children go, would
  // call this window back once it is only a QMainWindow.
  ~MainWindow() override;

  QMdiArea* Area() const { return area_; }
  QAction* OpenScreenAction() const { return open_screen_; }
  QMenu* WindowMenu() const { return window_menu_; }

  // While true, closing the window is refused (a remote call is running under it).
  void SetBusy(bool busy) { busy_ = busy; }

  // "Em cascata" and "Lado a lado" of the window menu.
  void Cascade();
  void Tile();

  // The least a child is shrunk to by the arrangements (or its opened size, if less).
  static constexpr int kUsableWidth = 480;
  static constexpr int kUsableHeight = 320;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FillWindowMenu();
  // Keeps the size a child has when first activated: the size it opened with.
  void Remember(QMdiSubWindow* window);
  QSize UsableSize(QMdiSubWindow* window) const;

  QMdiArea* area_;
  QAction* open_screen_;
  QMenu* window_menu_;
  bool busy_ = false;
  std::function<bool()> may_close_;
};

}  // namespace host::planner
