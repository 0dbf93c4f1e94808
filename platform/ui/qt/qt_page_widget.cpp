/*
 * Stacks a tab bar directly above the sheets, which take the spare height. The two are not
 * connected here, so a tab change does not by itself switch the sheet.
 */
#include "platform/ui/qt/qt_page_widget.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace platform::qt {

PageWidget::PageWidget(QWidget* parent)
    : QWidget(parent), bar_(new QTabBar(this)), stack_(new QStackedWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  layout->addWidget(stack_, 1);
  bar_->setFocusPolicy(Qt::NoFocus);
  bar_->setDrawBase(true);
  bar_->setExpanding(false);
  stack_->setFrameShape(QFrame::StyledPanel);
}

}  // namespace platform::qt
