/*
 * Fills a package's module record and registers it on attach, then undoes both on detach. Without
 * a separate resource module the handle stands in for it, and the comparison on detach keeps that
 * handle from being freed as one.
 */
#include "module/module_list.h"
#include "module/package_units.h"
#include "module/resource_module.h"

namespace module {

int AttachDetach(const platform::PackageModule* module, int reason, TLibModule& slot) {
  if (reason == platform::kPackageAttach && module) {
    slot.instance = module->handle;
    slot.file_name = module->file_name ? module->file_name : "";
    void* resources = LoadResourceModule(slot.file_name);
    slot.resource_instance = resources ? resources : module->handle;
    RegisterModule(&slot);
  } else if (reason == platform::kPackageDetach) {
    UnregisterModule(&slot);
    if (slot.resource_instance != slot.instance) FreeResourceModule(slot.resource_instance);
    slot = TLibModule{};
  }
  return 1;
}

}  // namespace module
