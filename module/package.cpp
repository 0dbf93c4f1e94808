// The package Pkg_kdm05800: runtime only; requires the stand-in packages of the
// platform's and the framework's layers, in dependency order; contains the unit Cli_kdm05800 and
// the start-up unit. Its initialization table names the units of the required packages first, in
// dependency order, and Cli_kdm05800 last.
#include <array>

#include "module/cli_kdm05800.h"
#include "module/package_exports.h"
#include "module/package_units.h"

namespace {

constexpr size_t kLayers = std::size(module::kLayerPackages);
const char* const kContains[] = {"Cli_kdm05800", "PackageStart"};

const platform::PackageInfo kInfo{platform::kPackageAbiVersion,
                                  platform::kPackageRuntimeOnly,
                                  module::kLayerPackages,
                                  static_cast<int32_t>(kLayers),
                                  kContains,
                                  2};

constexpr std::array<platform::PackageUnit, kLayers + 2> MakeUnits() {
  std::array<platform::PackageUnit, kLayers + 2> units{};
  size_t n = 0;
  for (const platform::PackageUnit& u : module::kLayerUnits) units[n++] = u;
  units[n++] = {"PackageStart", nullptr, nullptr};
  units[n++] = {"Cli_kdm05800", &Cli_kdm05800_Initialization, &Cli_kdm05800_Finalization};
  return units;
}

const std::array<platform::PackageUnit, kLayers + 2> kUnits = MakeUnits();

platform::PackageInitTable kTable{static_cast<int32_t>(kUnits.size()), kUnits.data(), 0};

module::TLibModule kModule;

int Entry(const platform::PackageModule* m, int reason) {
  return module::AttachDetach(m, reason, kModule);
}

}  // namespace

PLANNER_PACKAGE_EXPORTS(kInfo, kTable, Entry)
