// QtBackend: the Qt 6 Widgets back end of the windowing model. Every control of a form
// gets a real widget when the form is shown; the model stays the one source of
// behaviour:
//   - the user's clicks, keys and choices go into the controls' User...() entry
//     points, never into the widgets' own handling (keys are taken before a widget
//     sees them, clicks before a widget acts on them);
//   - the widgets show the model's properties (text, caption, enabled, visible,
//     checked, chosen item, active page, columns, window state) after every change
//     the model reports;
//   - the keyboard focus is the model's: no widget takes it by itself (every
//     presenting widget has Qt::NoFocus), the back end puts it where the model's
//     focused control is after each move, so a move the model refuses leaves the real
//     focus where it was;
//   - grids are item views whose data cells are painted by the model's own Paint on a
//     QPainter canvas (the screen's draw handlers paint real pixels); the cell editor is
//     a line edit over the current cell showing the model's (masked) editor text;
//   - containers lay their children out by Align as the model's forms are designed,
//     and aligned controls get their laid-out size written back into the model, so a
//     grid knows how many rows it shows;
//   - the screen cursor is the application's override cursor.
// The first MDI form shown becomes the main window (a QMainWindow around a QMdiArea),
// unless the host set its own with SetMainWindow; MDI children are sub-windows of it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/ui/backend.h"

class QAction;
class QIcon;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace platform {
class TMenuItem;
class TSpeedButton;
}  // namespace platform

namespace platform::qt {

class QtBackend : public UiBackend {
 public:
  QtBackend();
  ~QtBackend() override;
  QtBackend(const QtBackend&) = delete;
  QtBackend& operator=(const QtBackend&) = delete;

  void FormShown(TCustomForm& form) override;
  void PropertyChanged(TComponent& component, std::string_view property) override;
  void FocusChanged(TCustomForm& form, TWinControl* focused) override;
  void CursorChanged(int cursor) override;
  void ComponentDestroying(TComponent& component) override;
  CanvasSink* CanvasFor(TControl& control) override;

  // The main window and its MDI area: set by the host before its main form is shown;
  // otherwise built when the first MDI form is shown. Null until then.
  void SetMainWindow(QMainWindow* window, QMdiArea* area);
  QMainWindow* MainWindow() const;
  QMdiArea* MdiArea() const;

  // The widget presenting `component` (for a form: its client widget), or null when
  // none is built. For tests and hosts.
  QWidget* WidgetFor(const TComponent& component) const;
  // The sub-window of an MDI child form, or null.
  QMdiSubWindow* SubWindowFor(const TCustomForm& form) const;
  // The action of a menu item, or null.
  QAction* ActionFor(const TMenuItem& item) const;
  // The model component a widget (or one of its ancestors) presents, or null.
  TComponent* ComponentFor(const QWidget* widget) const;

  // The picture of a speed button; without a provider (or a null icon) the button
  // shows its caption.
  using GlyphProvider = std::function<QIcon(const TSpeedButton&)>;
  void SetGlyphProvider(GlyphProvider provider);

  class Impl;  // the widgets and their mirroring; public for the widget classes only

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::qt
