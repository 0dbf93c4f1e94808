// The packages this project's screen packages require: one stand-in package for each
// layer library of the platform and the framework, in dependency order, and the
// process attach and detach that every package of this project performs.
#pragma once

#include "module/module_list.h"
#include "platform/pkg/package_abi.h"

namespace module {

// Package names, in dependency order; the file of each is libNAME.so.
inline constexpr const char* kLayerPackages[] = {
    "pkg_platform_core", "pkg_platform_data", "pkg_platform_sql",  "pkg_platform_net",
    "pkg_platform_pkg",  "pkg_platform_ui",   "pkg_framework_mko", "pkg_framework_frm",
};

// Their units: each stand-in contains the unit of its layer.
inline constexpr platform::PackageUnit kLayerUnits[] = {
    {"platform_core", nullptr, nullptr}, {"platform_data", nullptr, nullptr},
    {"platform_sql", nullptr, nullptr},  {"platform_net", nullptr, nullptr},
    {"platform_pkg", nullptr, nullptr},  {"platform_ui", nullptr, nullptr},
    {"framework_mko", nullptr, nullptr}, {"framework_frm", nullptr, nullptr},
};

// Process attach and detach of a package: on attach records the module handle and
// file, finds its resource module (a localized one beside its file, or the module
// itself) and registers it in the module list; detach unregisters it and releases a
// separate resource module. Always reports success. `slot` is the package's own record.
int AttachDetach(const platform::PackageModule* module, int reason, TLibModule& slot);

}  // namespace module
