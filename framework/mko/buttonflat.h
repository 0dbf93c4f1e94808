// TButtonFlat: the flat toolbar button of the standard forms (enabled state, click
// event). Like every speed button it never takes the focus.
#pragma once

#include "platform/ui/speedbutton.h"

namespace framework {

class TButtonFlat : public platform::TSpeedButton {
 public:
  explicit TButtonFlat(platform::TComponent* owner) : platform::TSpeedButton(owner) {
    SetFlat(true);
  }
};

}  // namespace framework
