// The presentation side of the windowing model. The model owns behaviour (focus, keys,
// events, values); a back end only shows it and feeds the user's actions into the
// controls' User...() entry points. The headless back end shows nothing; the Qt back
// end mirrors every property into a widget.
#pragma once

#include <string_view>

#include "platform/core/component.h"
#include "platform/ui/graphics.h"

namespace platform {

class TControl;
class TCustomForm;
class TWinControl;

class UiBackend {
 public:
  virtual ~UiBackend() = default;

  // A form became visible; its controls are complete, so a back end builds widgets
  // for the whole tree here. Called once per showing.
  virtual void FormShown(TCustomForm& form) { static_cast<void>(form); }

  // A property the user can see changed (by program or by the model's own handling):
  // "Text", "Caption", "Enabled", "Visible", "Checked", "ItemIndex", "ActivePage",
  // "ButtonStyle", "WindowState", "Bounds", "Color" ... It may arrive for a
  // control still under construction: a back end ignores controls it has not built.
  virtual void PropertyChanged(TComponent& component, std::string_view property) {
    static_cast<void>(component);
    static_cast<void>(property);
  }

  // The focused control of `form` is now `focused` (null: none).
  virtual void FocusChanged(TCustomForm& form, TWinControl* focused) {
    static_cast<void>(form);
    static_cast<void>(focused);
  }

  // The screen cursor changed (0 default, -11 hourglass).
  virtual void CursorChanged(int cursor) { static_cast<void>(cursor); }

  // A control or menu item is being destroyed; drop every reference to it. Only its
  // identity may be used: its derived parts are already gone.
  virtual void ComponentDestroying(TComponent& component) { static_cast<void>(component); }

  // The sink a control's canvas draws into while the control paints, or null.
  virtual CanvasSink* CanvasFor(TControl& control) {
    static_cast<void>(control);
    return nullptr;
  }
};

}  // namespace platform
