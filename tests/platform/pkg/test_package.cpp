// A tiny package for the loader tests, built many times over with different settings:
//   PKG_NAME               its name, also the prefix of its unit names
//   PKG_REQ1, PKG_REQ2     required packages
//   PKG_FAIL_UNIT=N        the initialization of unit N (from 0) throws
//   PKG_FLAGS, PKG_ABI     package flags and format version
//   PKG_REFUSE_ATTACH      its process-attach entry reports failure
//   PKG_NO_ENTRY_POINT     it has no process-attach entry
//   PKG_NOT_A_PACKAGE      it exports none of the package entries
//   PKG_NO_INFO            its GetPackageInfo answers nothing
//   PKG_BAD_LIST           a name in its list of contained units is missing
//   PKG_BAD_TABLE          its initialization table has a negative unit count
// Every step it takes is written to the test program's record.
#include <stdexcept>
#include <string>

#include "platform/pkg/package_abi.h"

extern "C" void PkgTestRecord(const char* event);

namespace {

void Record(const std::string& event) { PkgTestRecord(event.c_str()); }

// Runs at dlopen, before any unit initialization.
struct StaticConstructor {
  StaticConstructor() { Record(std::string("ctor ") + PKG_NAME); }
} static_constructor;

#ifndef PKG_NOT_A_PACKAGE

template <int N>
void Init() {
#ifdef PKG_FAIL_UNIT
  if (N == PKG_FAIL_UNIT) throw std::runtime_error(std::string("unit failed in ") + PKG_NAME);
#endif
  Record(std::string("init ") + PKG_NAME + ".U" + std::to_string(N + 1));
}

template <int N>
void Fini() {
  Record(std::string("fini ") + PKG_NAME + ".U" + std::to_string(N + 1));
}

const char* const kRequired[] = {
#ifdef PKG_REQ1
    PKG_REQ1,
#endif
#ifdef PKG_REQ2
    PKG_REQ2,
#endif
    nullptr};

#ifdef PKG_BAD_LIST
const char* const kContains[] = {PKG_NAME ".U1", nullptr, PKG_NAME ".U3"};
#else
const char* const kContains[] = {PKG_NAME ".U1", PKG_NAME ".U2", PKG_NAME ".U3"};
#endif

#ifndef PKG_FLAGS
#define PKG_FLAGS platform::kPackageRuntimeOnly
#endif
#ifndef PKG_ABI
#define PKG_ABI platform::kPackageAbiVersion
#endif

const platform::PackageInfo kInfo = {
    PKG_ABI,   PKG_FLAGS,
    kRequired, static_cast<int32_t>(sizeof kRequired / sizeof kRequired[0] - 1),
    kContains, 3};

const platform::PackageUnit kUnits[] = {
    {PKG_NAME ".U1", &Init<0>, &Fini<0>},
    {PKG_NAME ".U2", &Init<1>, &Fini<1>},
    {PKG_NAME ".U3", &Init<2>, nullptr},  // a unit without finalization
};

#ifdef PKG_BAD_TABLE
platform::PackageInitTable table = {-1, kUnits, 0};
#else
platform::PackageInitTable table = {3, kUnits, 0};
#endif

#endif

}  // namespace

#ifndef PKG_NOT_A_PACKAGE

#ifdef PKG_NO_INFO
extern "C" const platform::PackageInfo* GetPackageInfo() { return nullptr; }
#else
extern "C" const platform::PackageInfo* GetPackageInfo() { return &kInfo; }
#endif
extern "C" platform::PackageInitTable* GetPackageInfoTable() { return &table; }
extern "C" void Initialize() { platform::RunInitialization(table); }
extern "C" void Finalize() { platform::RunFinalization(table); }

#ifndef PKG_NO_ENTRY_POINT
extern "C" int PackageEntryPoint(const platform::PackageModule* module, int reason) {
#ifdef PKG_REFUSE_ATTACH
  if (reason == platform::kPackageAttach) {
    Record(std::string("refuse ") + PKG_NAME);
    return 0;
  }
#endif
  const std::string file = module->file_name;
  const bool named_right = file.find(PKG_NAME) != std::string::npos && module->handle;
  Record(std::string(reason == platform::kPackageAttach ? "attach " : "detach ") + PKG_NAME +
         (named_right ? "" : " (wrong module)"));
  return 1;
}
#endif

// An ordinary exported entry, found by its plain name.
extern "C" int PkgTestAnswer() { return 42; }

#endif
