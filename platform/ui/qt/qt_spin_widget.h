// The spin edit's widget: its text with the up and down buttons beside it.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace platform::qt {

// A spin edit: its text and the up and down buttons.
class SpinWidget : public QWidget {
 public:
  explicit SpinWidget(QWidget* parent);
  QLineEdit* Edit() const { return edit_; }
  QToolButton* Up() const { return up_; }
  QToolButton* Down() const { return down_; }

 private:
  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace platform::qt
