// A package standing for one layer library of the platform or the framework: it links
// its layer, so loading it as a required package brings the layer into the process
// once, shared by the host and every screen package. Built once per layer, with
// PACKAGE_UNIT naming the layer. The module list and the attach and detach it runs live
// in planner_modules, one shared library that every stand-in links, so the process has
// a single module list.
#include "module/package_exports.h"
#include "module/package_units.h"

namespace {

const char* const kContains[] = {PACKAGE_UNIT};

const platform::PackageInfo kInfo{
    platform::kPackageAbiVersion, platform::kPackageRuntimeOnly, nullptr, 0, kContains, 1};

const platform::PackageUnit kUnits[] = {{PACKAGE_UNIT, nullptr, nullptr}};

platform::PackageInitTable kTable{1, kUnits, 0};

module::TLibModule kModule;

int Entry(const platform::PackageModule* m, int reason) {
  return module::AttachDetach(m, reason, kModule);
}

}  // namespace

PLANNER_PACKAGE_EXPORTS(kInfo, kTable, Entry)
