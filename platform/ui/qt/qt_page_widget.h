// The page control's widget: its tab bar over the stack of its sheets.
#pragma once

#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace platform::qt {

// A page control: the tab bar and the stack of sheets.
class PageWidget : public QWidget {
 public:
  explicit PageWidget(QWidget* parent);
  QTabBar* Bar() const { return bar_; }
  QStackedWidget* Stack() const { return stack_; }

 private:
  QTabBar* bar_;
  QStackedWidget* stack_;
};

}  // namespace platform::qt
