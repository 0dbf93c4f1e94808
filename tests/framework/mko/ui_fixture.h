// A headless application for the tests of units that talk to the user.
#pragma once

#include "platform/ui/application.h"
#include "platform/ui/headless.h"

namespace mkotest {

struct HeadlessApp {
  platform::HeadlessBackend backend;
  platform::HeadlessDialogs dialogs;
  platform::TApplication app{backend, dialogs};

  size_t Count(platform::DialogRecord::Kind kind) const {
    size_t n = 0;
    for (const auto& r : dialogs.Records()) n += r.kind == kind ? 1 : 0;
    return n;
  }
};

}  // namespace mkotest
