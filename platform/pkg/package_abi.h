// What a package (a shared library loaded by the PackageLoader) exports, by plain
// unmangled name. Every package includes this header and defines:
//
//   extern "C" const platform::PackageInfo* GetPackageInfo();
//       Its description: kind, required packages, contained units. Required.
//   extern "C" platform::PackageInitTable* GetPackageInfoTable();
//       Its initialization table: one entry a unit, in dependency order. Required.
//   extern "C" void Initialize();
//       Runs the initialization table in order (RunInitialization below). Required.
//   extern "C" void Finalize();
//       Runs the finalizations in reverse order (RunFinalization below). Required.
//   extern "C" int PackageEntryPoint(const platform::PackageModule* module, int reason);
//       Process attach and detach. Optional; returns nonzero for success.
//
// The loader calls them in this order. Loading: the dynamic loader maps the library
// (its C++ static constructors run now, before any unit initialization), then
// GetPackageInfo; then every required package is loaded and initialized; then
// PackageEntryPoint(kPackageAttach), then Initialize. Unloading: Finalize, then
// PackageEntryPoint(kPackageDetach), then the library is released, then the required
// packages are unloaded, last required first.
//
// Exceptions thrown by Initialize, Finalize or a unit procedure reach the loader (both
// sides are C++ built with the same compiler) and from it the code that asked for the
// load or unload.
#pragma once

#include <cstdint>
#include <exception>

namespace platform {

// Version of this layout; a package built against another one is refused.
inline constexpr uint32_t kPackageAbiVersion = 1;

// PackageInfo::flags
inline constexpr uint32_t kPackageRuntimeOnly = 0x1;  // not usable at design time
inline constexpr uint32_t kPackageDesignOnly = 0x2;   // never loaded by a program

// PackageEntryPoint reasons
inline constexpr int kPackageDetach = 0;
inline constexpr int kPackageAttach = 1;

struct PackageInfo {
  uint32_t abi_version;         // kPackageAbiVersion
  uint32_t flags;               // kPackageRuntimeOnly, kPackageDesignOnly
  const char* const* required;  // names of the required packages, in load order
  int32_t required_count;
  const char* const* contains;  // names of the contained units
  int32_t contains_count;
};

using UnitProc = void (*)();

// One unit of the initialization table; either procedure may be null.
struct PackageUnit {
  const char* name;
  UnitProc initialization;
  UnitProc finalization;
};

struct PackageInitTable {
  int32_t unit_count;
  const PackageUnit* units;
  // Units whose initialization has run and whose finalization has not; kept by
  // RunInitialization and RunFinalization, starts at 0.
  int32_t initialized;
};

// What the loader tells PackageEntryPoint about the module.
struct PackageModule {
  void* handle;           // the handle the dynamic loader gave for the package
  const char* file_name;  // the package's file, as loaded
};

// Runs the initializations of `table` in table order. When one throws, the units
// already initialized are finalized in reverse order and the exception propagates, so
// a failed Initialize leaves nothing initialized. Precondition: nothing of the table is
// initialized.
inline void RunInitialization(PackageInitTable& table) {
  try {
    while (table.initialized < table.unit_count) {
      const PackageUnit& unit = table.units[table.initialized];
      if (unit.initialization) unit.initialization();
      ++table.initialized;
    }
  } catch (...) {
    while (table.initialized > 0) {
      const PackageUnit& unit = table.units[--table.initialized];
      try {
        if (unit.finalization) unit.finalization();
      } catch (...) {
        // The initialization failure is the one to report.
      }
    }
    throw;
  }
}

// Runs the finalizations of the initialized units in reverse table order. Every one
// runs even when an earlier one throws; the first exception is rethrown at the end.
inline void RunFinalization(PackageInitTable& table) {
  std::exception_ptr first;
  while (table.initialized > 0) {
    const PackageUnit& unit = table.units[--table.initialized];
    try {
      if (unit.finalization) unit.finalization();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace platform
