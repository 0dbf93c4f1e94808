// TLabel: a caption on the form. Never takes the focus.
#pragma once

#include "platform/ui/control.h"

namespace platform {

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner) : TGraphicControl(owner) {}
};

}  // namespace platform
