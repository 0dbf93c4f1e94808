// The shared library's menu item: the platform's menu item (caption, checked and
// enabled state, click event), the class the standard forms' menus are made of.
#pragma once

#include "platform/ui/menu.h"

namespace framework {

class TMenuItem : public platform::TMenuItem {
 public:
  explicit TMenuItem(platform::TComponent* owner) : platform::TMenuItem(owner) {}
};

}  // namespace framework
