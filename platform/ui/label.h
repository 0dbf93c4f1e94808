// TLabel: a caption on the form. Never takes the focus.
#pragma once

#include "platform/ui/control.h"

namespace platform {

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner) : TGraphicControl(owner) {}

  // The control a click on the label (or its accelerator) focuses; may be null.
  TWinControl* FocusControl() const { return focus_control_; }
  void SetFocusControl(TWinControl* control) { focus_control_ = control; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent) { transparent_ = transparent; }

 private:
  TWinControl* focus_control_ = nullptr;
  bool transparent_ = false;
};

}  // namespace platform
