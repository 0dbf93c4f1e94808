// The shared library's page control and its sheets, as the standard forms use them.
// Everything the screens rely on comes from the platform's page control: ActivePage
// is read; SetActivePage changes the page without OnChange, which fires only when the
// user changes the page; OnEnter; sheets with caption, image, tab visibility and
// enabled state.
#pragma once

#include "platform/ui/pagecontrol.h"

namespace framework {

class TTabSheet : public platform::TTabSheet {
 public:
  explicit TTabSheet(platform::TComponent* owner) : platform::TTabSheet(owner) {}
};

class TPageControl : public platform::TPageControl {
 public:
  explicit TPageControl(platform::TComponent* owner) : platform::TPageControl(owner) {}
};

}  // namespace framework
