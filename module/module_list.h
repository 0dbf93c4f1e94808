// The run-time library's list of loaded modules: every package registers itself when
// it is attached to the process and unregisters when it is detached. A module names
// its handle, its file and the module its resources come from (a localized resource
// module beside it, or the module itself).
//
// Lives in the platform's package, so one list serves the whole process. User-interface
// thread only, like package loading.
#pragma once

#include <string>
#include <vector>

namespace module {

struct TLibModule {
  void* instance = nullptr;           // the module's handle
  void* resource_instance = nullptr;  // where its resources come from
  std::string file_name;
};

// Adds `m` (not owned; it must stay valid until unregistered). Registering the same
// object twice keeps one entry.
void RegisterModule(TLibModule* m);
// Removes `m`; nothing when it is not registered.
void UnregisterModule(TLibModule* m);
// The registered modules, most recently registered first.
std::vector<const TLibModule*> Modules();

}  // namespace module
