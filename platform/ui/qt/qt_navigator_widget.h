// The record navigator's widget: one button per navigator button, each click handed
// to the model.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QWidget>

#include "platform/ui/dbnavigator.h"

class QToolButton;

namespace platform::qt {

// The record navigator's buttons, in the model's order.
class NavigatorWidget : public QWidget {
 public:
  NavigatorWidget(TDBNavigator& nav, QWidget* parent);
  void SetAfter(std::function<void()> after) { after_ = std::move(after); }
  void Sync(const TDBNavigator& nav);

 private:
  std::vector<std::pair<TNavigateBtn, QToolButton*>> buttons_;
  std::function<void()> after_;
};

}  // namespace platform::qt
