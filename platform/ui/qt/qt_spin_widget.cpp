/*
 * Places a line edit beside a narrow column of two arrow buttons. The edit takes the spare width,
 * while the buttons stay 15 pixels wide and share the height. Clicks are not handled here; Up()
 * and Down() give access to the buttons.
 */
#include "platform/ui/qt/qt_spin_widget.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform::qt {

SpinWidget::SpinWidget(QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* buttons = new QVBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(15);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    buttons->addWidget(b);
  }
  row->addWidget(edit_, 1);
  row->addLayout(buttons);
}

}  // namespace platform::qt
