// The package Pkg_kdm05800 loaded as a host loads it: through the package loader, with
// the host's application, MDI main form, general data module and configuration, and a
// loopback planning service. The test sees the package only through its exported
// entries and the components of the forms it creates.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/mko/dtmdbgeral.h"
#include "framework/mko/host_config.h"
#include "module/module_list.h"
#include "module/resource_module.h"
#include "platform/core/exceptions.h"
#include "platform/pkg/package_loader.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/headless.h"
#include "tests/platform/net/test_server.h"

namespace {

namespace fs = std::filesystem;

// Replaces the current configuration, so a test can point the next IniProc at another port without
// reloading the package.
void ConfigureHost(int port) {
  framework::SetCurrentHostConfig(framework::HostConfig::FromText(
      "[server]\nhost=127.0.0.1\nport=" + std::to_string(port) + "\n[pictures]\n13=99.99.99;0;_\n",
      "."));
}

// Sets up the host side once per test; the package itself is loaded by the test. Members are
// destroyed in reverse order, so the loader goes before the application, and the application
// before its backend, its dialogs and the server.
class PackageHost : public ::testing::Test {
 protected:
  PackageHost() {
    ConfigureHost(server_.Port());
    // Fills main_, which is null until here. The form has to exist before a package is loaded,
    // because Child looks for the screen among its MDI children.
    app_.CreateForm(main_);
    main_->SetFormStyle(platform::TFormStyle::fsMDIForm);
    new framework::TdtmDBGeral(&app_);
  }

  // Remembers the package for Global and IniProc, which dereference package_ unchecked: call this
  // first, and again after an unload.
  platform::Package& Load(const std::string& name = "Pkg_kdm05800") {
    package_ = &loader_.Load(name);
    return *package_;
  }

  // Reads an exported variable by copying its bytes at the moment of the call, so each use sees
  // the current value. T has to match the exported variable's type in size and layout, since only
  // the name is checked; a missing name throws.
  template <class T>
  T Global(const char* name) const {
    void* entry = package_->FindEntry(name);
    if (!entry) throw std::runtime_error(std::string("no exported ") + name);
    T value;
    std::memcpy(&value, entry, sizeof value);
    return value;
  }

  void IniProc() const { package_->Entry<void()>("IniProc")(); }

  // The screen, as the host sees it: the main form's MDI child.
  platform::TCustomForm* Child() const {
    // Null for no child and also for two or more, so a non-null result proves there is exactly one
    // screen.
    return main_->MDIChildCount() == 1 ? main_->MDIChildren(0) : nullptr;
  }

  // Compares file names without their folders, so a copy of the package loaded from elsewhere is
  // found as well.
  const module::TLibModule* Registered(const platform::Package& p) const {
    for (const module::TLibModule* m : module::Modules()) {
      if (fs::path(m->file_name).filename() == p.Path().filename()) return m;
    }
    return nullptr;
  }

  // Every request gets the same successful answer with null data, so screens open without any
  // stored records.
  nettest::TestServer server_{nettest::AnswerAll(R"({"status":"ok","data":null})")};
  platform::HeadlessBackend backend_;
  platform::HeadlessDialogs dialogs_;
  platform::TApplication app_{backend_, dialogs_};
  platform::TForm* main_ = nullptr;
  platform::PackageLoader loader_{{PLANNER_PACKAGE_DIR}};
  platform::Package* package_ = nullptr;
};

TEST_F(PackageHost, LoadingRunsTheRequiredPackagesFirstAndInitializesTheUnit) {
  platform::Package& p = Load();
  std::vector<std::string> order;
  // Loaded() is compared in sequence, so a package that comes before one it requires fails the
  // test, not just a missing one.
  for (const platform::Package* loaded : loader_.Loaded()) order.push_back(loaded->Name());
  const std::vector<std::string> expected = {
      "pkg_platform_core", "pkg_platform_data", "pkg_platform_sql",
      "pkg_platform_net",  "pkg_platform_pkg",  "pkg_platform_ui",
      "pkg_framework_mko", "pkg_framework_frm", "Pkg_kdm05800"};
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(p.RuntimeOnly());
  EXPECT_EQ(p.Contains(), (std::vector<std::string>{"Cli_kdm05800", "PackageStart"}));
  ASSERT_FALSE(p.Units().empty());
  EXPECT_EQ(p.Units().front(), "platform_core");
  EXPECT_EQ(p.Units().back(), "Cli_kdm05800");

  // Right after loading, before any screen exists.
  EXPECT_TRUE(Global<bool>("boHabPlanej"));
  EXPECT_EQ(Global<int32_t>("inPercent"), 0);
  EXPECT_FALSE(Global<bool>("boIdCriado"));
  EXPECT_EQ(Global<void*>("frmPlanejEquip"), nullptr);
  EXPECT_EQ(main_->MDIChildCount(), 0);

  // Attached: the module is in the module list, its own resources serving.
  const module::TLibModule* m = Registered(p);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->instance, nullptr);
  // With no localized module in use, both handles are the same; the localized test below expects
  // them to differ.
  EXPECT_EQ(m->resource_instance, m->instance);
}

TEST_F(PackageHost, TwoCallsCreateOneScreenAndShowItAtNormalSize) {
  Load();
  IniProc();
  platform::TCustomForm* first = Child();
  ASSERT_NE(first, nullptr);
  // The export is read as an untyped address. dynamic_cast to void* gives the start of the
  // complete object, which can differ from the address of its TCustomForm part.
  EXPECT_EQ(Global<void*>("frmPlanejEquip"), dynamic_cast<void*>(first));
  EXPECT_TRUE(Global<bool>("boIdCriado"));
  EXPECT_TRUE(first->Active());
  EXPECT_EQ(first->FindComponent("cdsPlanOper")->Name(), "cdsPlanOper");

  // Minimized first, so that the wsNormal check below can only pass if the second call restores
  // the window.
  first->SetWindowState(platform::TWindowState::wsMinimized);
  IniProc();
  EXPECT_EQ(main_->MDIChildCount(), 1);
  EXPECT_EQ(Child(), first);
  EXPECT_EQ(first->WindowState(), platform::TWindowState::wsNormal);
  EXPECT_EQ(platform::Screen->Cursor(), platform::crDefault);
  // Each call: hourglass first, default cursor at the end.
  const std::vector<int>& cursors = backend_.CursorHistory();
  ASSERT_GE(cursors.size(), 4u);
  // Only the last four entries count, two for each of the two calls; earlier ones may come from
  // the setup or the load.
  EXPECT_EQ(std::vector<int>(cursors.end() - 4, cursors.end()),
            (std::vector<int>{platform::crHourGlass, platform::crDefault, platform::crHourGlass,
                              platform::crDefault}));
}

TEST_F(PackageHost, FailedCreationLeavesNoScreenAndTheNextCallTriesAgain) {
  Load();
  nettest::RefusingPort refusing;
  ConfigureHost(refusing.Port());
  // The error has to reach the caller, and the checks after it show that the exported pointer and
  // flag were not left half set.
  EXPECT_THROW(IniProc(), platform::Exception);
  EXPECT_EQ(Global<void*>("frmPlanejEquip"), nullptr);
  EXPECT_FALSE(Global<bool>("boIdCriado"));
  EXPECT_EQ(main_->MDIChildCount(), 0);
  EXPECT_EQ(platform::Screen->Cursor(), platform::crHourGlass) << "not restored on failure";

  ConfigureHost(server_.Port());
  // The same loaded package is called again, so the failed attempt must not have left state that
  // blocks a new one.
  IniProc();
  ASSERT_NE(Child(), nullptr);
  EXPECT_TRUE(Global<bool>("boIdCriado"));
  EXPECT_EQ(platform::Screen->Cursor(), platform::crDefault);
}

TEST_F(PackageHost, ADestroyedScreenIsCreatedAnewByTheNextCall) {
  Load();
  IniProc();
  // Deletes the form from outside, with no package entry called in between: destroying the form
  // must itself reset the exported pointer and flag.
  delete Child();
  EXPECT_EQ(Global<void*>("frmPlanejEquip"), nullptr);
  EXPECT_FALSE(Global<bool>("boIdCriado"));
  IniProc();
  EXPECT_NE(Child(), nullptr);
  EXPECT_EQ(Global<void*>("frmPlanejEquip"), dynamic_cast<void*>(Child()));
}

TEST_F(PackageHost, UnloadingTakesTheScreenAlongAndReloadingStartsAfresh) {
  platform::Package& p = Load();
  IniProc();
  ASSERT_NE(Child(), nullptr);
  // Copied before the unload, because the search of the module list below needs the name once the
  // package is gone.
  const fs::path file = p.Path();
  loader_.Unload(p);
  EXPECT_EQ(main_->MDIChildCount(), 0) << "no form left whose code is gone";
  EXPECT_TRUE(loader_.Loaded().empty());
  for (const module::TLibModule* m : module::Modules()) {
    EXPECT_NE(fs::path(m->file_name).filename(), file.filename());
  }

  Load();
  // IniProc had set this flag to true before the unload, so false here shows that the variables
  // were initialized again and not carried over.
  EXPECT_FALSE(Global<bool>("boIdCriado"));
  EXPECT_TRUE(Global<bool>("boHabPlanej"));
  IniProc();
  EXPECT_NE(Child(), nullptr);
}

TEST_F(PackageHost, ALocalizedResourceModuleBesideThePackageIsUsed) {
  // A copy of the package with a resource module for the language "zz" beside it.
  const fs::path dir =
      fs::temp_directory_path() /
      ("pkg_resource_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
       std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path pkg = dir / "Pkg_kdm05800.so";
  fs::copy_file(fs::path(PLANNER_PACKAGE_DIR) / "Pkg_kdm05800.so", pkg);
  // Any loadable library can play the resource module. For zz_ZZ the candidates end in .zz_ZZ and
  // then .zz; only the second exists here, so the fallback to the bare language is covered too.
  fs::copy_file(fs::path(PLANNER_PACKAGE_DIR) / "libplanner_modules.so",
                dir / "Pkg_kdm05800.so.zz");
  const char* old_lang = std::getenv("LANG");
  // Copied into a string because later changes to the environment may invalidate the pointer from
  // getenv; the optional tells an unset LANG from an empty one. LC_ALL and LC_MESSAGES take
  // precedence over LANG, so they are cleared.
  const std::optional<std::string> saved =
      old_lang ? std::optional<std::string>(old_lang) : std::nullopt;
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::setenv("LANG", "zz_ZZ.UTF-8", 1);

  // The language must be set before this call, as the resource module is already chosen when Load
  // returns.
  platform::Package& p = Load(pkg.string());
  const module::TLibModule* m = Registered(p);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->resource_instance, nullptr);
  EXPECT_NE(m->resource_instance, m->instance);
  loader_.Unload(p);
  EXPECT_EQ(Registered(p), nullptr);

  if (saved) {
    ::setenv("LANG", saved->c_str(), 1);
  } else {
    ::unsetenv("LANG");
  }
  fs::remove_all(dir);
}

TEST(ResourceModuleNames, CandidatesPerLanguageSetting) {
  const std::string file = "/opt/planner/Pkg_kdm05800.so";
  struct Case {
    std::string lang;
    std::vector<std::string> names;
  };
  // The encoding after a dot and the modifier after an at sign are dropped, then the full locale
  // is tried before the bare language: pt_BR.UTF-8 gives .pt_BR, then .pt. A setting without a
  // region gives one name.
  const std::vector<Case> cases = {
      {"pt_BR.UTF-8", {file + ".pt_BR", file + ".pt"}},
      {"pt_BR@euro", {file + ".pt_BR", file + ".pt"}},
      {"de", {file + ".de"}},
      {"", {}},
      {"C", {}},
      {"POSIX", {}},
      {"../../etc/x", {}},  // no language code: nothing outside the package's folder
      {"pt/BR", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(module::ResourceModuleCandidates(file, c.lang), c.names) << c.lang;
  }
  // A name longer than the buffer is not cut into another file's name.
  const std::string long_name = "/" + std::string(module::kModuleNameBuffer, 'a') + ".so";
  EXPECT_TRUE(module::ResourceModuleCandidates(long_name, "pt_BR").empty());
  // With N as the buffer size, this name has 1 + (N - 2) = N - 1 characters, leaving room for one
  // terminating zero, while long_name has N + 4. The limit is on the package's own name: adding
  // .pt makes N + 2 characters, and the candidate is still expected.
  const std::string fits = "/" + std::string(module::kModuleNameBuffer - 2, 'a');
  EXPECT_EQ(module::ResourceModuleCandidates(fits, "pt").size(), 1u);
}

}  // namespace
