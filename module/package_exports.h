// Defines the entries every package of this project exports (platform/pkg/package_abi.h)
// from a package's description and unit table. Each package's code refers to its own
// tables directly, never through these exported names: with several packages in one
// process the dynamic linker would bind such a call to the first package defining the
// name.
#pragma once

#include "platform/pkg/package_abi.h"

// PLANNER_PACKAGE_EXPORTS(info, table, entry): `info` a platform::PackageInfo, `table` a
// platform::PackageInitTable, `entry` an int(const platform::PackageModule*, int)
// function for process attach and detach.
#define PLANNER_PACKAGE_EXPORTS(info, table, entry)                          \
  extern "C" {                                                               \
  const platform::PackageInfo* GetPackageInfo() { return &(info); }          \
  platform::PackageInitTable* GetPackageInfoTable() { return &(table); }     \
  void Initialize() { platform::RunInitialization(table); }                  \
  void Finalize() { platform::RunFinalization(table); }                      \
  int PackageEntryPoint(const platform::PackageModule* module, int reason) { \
    return (entry)(module, reason);                                          \
  }                                                                          \
  }
