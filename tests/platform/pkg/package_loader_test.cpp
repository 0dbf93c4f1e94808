/*
 * Drives PackageLoader over small test packages and checks the exact order of what happens inside
 * them. Each package reports its steps through the exported PkgTestRecord into one process-wide
 * log. Tests empty that log with Take() and compare it with sequences built by Init, Fini and
 * Join. Because taking also clears, a Take() placed between two actions decides which events the
 * next check sees. The cases cover load order, use counts, rollback of failed loads, error texts
 * and the loader's destruction.
 */
#include "platform/pkg/package_loader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

}  // namespace

// The test packages report every step here (the program exports it to them).
extern "C" __attribute__((visibility("default"))) void PkgTestRecord(const char* event) {
  // Makes its own copy of the text, because the caller passes a pointer into a temporary string
  // that dies right after the call.
  Log().emplace_back(event);
}

namespace platform {
namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

const fs::path kDir = PKG_DIR;

// The main folder holds most packages, "lib" pkgtest_c.
PackageLoader MakeLoader() { return PackageLoader({kDir, kDir / "lib"}); }

// Takes the record since the last call.
Events Take() {
  // Swapping with an empty vector hands over the events and clears the log in one step.
  Events out;
  out.swap(Log());
  return out;
}

// Events of one complete initialization: the attach comes before the units, and the units run in
// table order.
Events Init(const std::string& p) {
  return {"attach " + p, "init " + p + ".U1", "init " + p + ".U2", "init " + p + ".U3"};
}
// The mirror of Init, with no line for U3 because the test packages give that unit no finalization
// function.
Events Fini(const std::string& p) {
  return {"fini " + p + ".U2", "fini " + p + ".U1", "detach " + p};
}
Events Join(std::initializer_list<Events> parts) {
  Events out;
  for (const Events& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class PackageLoaderTest : public ::testing::Test {
 protected:
  // The log outlives each test, so events left by the previous one, such as those of a loader
  // destroyed at its end, are dropped here.
  void SetUp() override { Take(); }
};

TEST_F(PackageLoaderTest, RequiredPackagesAreInitializedFirstAndFinalizedLast) {
  PackageLoader loader({kDir / "lib"});
  // pkgtest_a (given by file) requires pkgtest_b, found beside it, which requires
  // pkgtest_c, found only on the search path.
  Package& a = loader.Load((kDir / "pkgtest_a.so").string());
  // The ctor events run a, b, c since a library is opened before its requirements are followed,
  // while initialization runs the other way, c first.
  EXPECT_EQ(Take(), Join({{"ctor pkgtest_a", "ctor pkgtest_b", "ctor pkgtest_c"},
                          Init("pkgtest_c"),
                          Init("pkgtest_b"),
                          Init("pkgtest_a")}));
  EXPECT_TRUE(a.RuntimeOnly());
  EXPECT_EQ(a.Requires(), (std::vector<std::string>{"pkgtest_b"}));
  EXPECT_EQ(a.Contains(),
            (std::vector<std::string>{"pkgtest_a.U1", "pkgtest_a.U2", "pkgtest_a.U3"}));
  // The contained names come from the package's info and the unit names from its initialization
  // table; the test package lists the same three in both.
  EXPECT_EQ(a.Units(), a.Contains());
  EXPECT_EQ(a.Path(), fs::canonical(kDir / "pkgtest_a.so"));

  // Loaded() is expected in initialization order, requirements ahead of the packages that need
  // them.
  std::vector<std::string> order;
  for (const Package* p : loader.Loaded()) order.push_back(p->Name());
  EXPECT_EQ(order, (std::vector<std::string>{"pkgtest_c", "pkgtest_b", "pkgtest_a"}));

  loader.Unload(a);
  EXPECT_EQ(Take(), Join({Fini("pkgtest_a"), Fini("pkgtest_b"), Fini("pkgtest_c")}));
  EXPECT_TRUE(loader.Loaded().empty());
}

TEST_F(PackageLoaderTest, StaticConstructorsDoNotRunTheUnitInitialization) {
  // Opens the library directly, bypassing the loader. The ctor event appears only if the library
  // is not still mapped from an earlier test, since dlopen runs static constructors only when it
  // really loads the file.
  void* h = ::dlopen((kDir / "lib" / "libpkgtest_c.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << ::dlerror();
  EXPECT_EQ(Take(), (Events{"ctor pkgtest_c"}));
  ::dlclose(h);
}

TEST_F(PackageLoaderTest, EntriesAreFoundByPlainName) {
  PackageLoader loader = MakeLoader();
  Package& b = loader.Load("pkgtest_b");
  EXPECT_EQ(b.Entry<int()>("PkgTestAnswer")(), 42);
  EXPECT_NE(b.FindEntry("Initialize"), nullptr);
  // A missing entry is a null pointer from FindEntry but an exception from Entry, which has to
  // return something callable.
  EXPECT_EQ(b.FindEntry("NoSuchEntry"), nullptr);
  EXPECT_THROW(b.Entry<void()>("NoSuchEntry"), EPackageError);
}

TEST_F(PackageLoaderTest, PackageLoadedTwiceIsCountedNotReloaded) {
  PackageLoader loader = MakeLoader();
  Package& a = loader.Load("pkgtest_a");
  Take();
  // The same file under its path and under its name.
  EXPECT_EQ(&loader.Load((kDir / "pkgtest_a.so").string()), &a);
  EXPECT_EQ(&loader.Load("pkgtest_a"), &a);
  Package& b = loader.Load("pkgtest_b");
  // Not even a ctor event: the repeated loads opened no library anew.
  EXPECT_EQ(Take(), Events{});
  EXPECT_EQ(a.UseCount(), 3);
  EXPECT_EQ(b.UseCount(), 2);  // required by a, loaded once by hand
  EXPECT_EQ(loader.Find("pkgtest_b"), &b);

  loader.Unload(a);
  loader.Unload(a);
  // Two unloads take a from 3 uses to 1, so nothing is finalized yet; the third one below reaches
  // 0 and also gives back a's use of b.
  EXPECT_EQ(Take(), Events{});
  loader.Unload(a);
  EXPECT_EQ(Take(), Fini("pkgtest_a"));  // b is still in use by hand, c by b
  loader.Unload(b);
  EXPECT_EQ(Take(), Join({Fini("pkgtest_b"), Fini("pkgtest_c")}));
  EXPECT_EQ(loader.Find("pkgtest_a"), nullptr);

  // Loading again after the last unload initializes again.
  loader.Load("pkgtest_c");
  EXPECT_EQ(Take().back(), "init pkgtest_c.U3");
}

TEST_F(PackageLoaderTest, SharedRequirementIsInitializedOnceAndFinalizedAfterItsLastUser) {
  PackageLoader loader = MakeLoader();
  Package& top = loader.Load("pkgtest_top");
  const Events loaded = Take();
  Events inits;
  for (const std::string& e : loaded) {
    // Keeps everything but the ctor events, so that the comparison covers initialization order and
    // not the order in which libraries were opened.
    if (e.rfind("ctor ", 0) != 0) inits.push_back(e);
  }
  EXPECT_EQ(inits, Join({Init("pkgtest_c"), Init("pkgtest_left"), Init("pkgtest_right"),
                         Init("pkgtest_top")}));
  loader.Unload(top);
  EXPECT_EQ(Take(), Join({Fini("pkgtest_top"), Fini("pkgtest_right"), Fini("pkgtest_left"),
                          Fini("pkgtest_c")}));
}

TEST_F(PackageLoaderTest, FailedInitializationUndoesEverythingThisLoadDid) {
  PackageLoader loader = MakeLoader();
  // Unit 2 of pkgtest_fail throws: unit 1 is finalized, the package detached, and the
  // pkgtest_c it loaded for itself unloaded again.
  try {
    loader.Load("pkgtest_fail");
    FAIL() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "unit failed in pkgtest_fail");
  }
  // U2 throws before it records anything, so it has neither an init nor a fini line, and U3 is
  // never reached.
  EXPECT_EQ(Take(), Join({{"ctor pkgtest_fail", "ctor pkgtest_c"},
                          Init("pkgtest_c"),
                          {"attach pkgtest_fail", "init pkgtest_fail.U1", "fini pkgtest_fail.U1",
                           "detach pkgtest_fail"},
                          Fini("pkgtest_c")}));
  EXPECT_TRUE(loader.Loaded().empty());

  // A requirement that was already loaded keeps its other use.
  Package& c = loader.Load("pkgtest_c");
  EXPECT_THROW(loader.Load("pkgtest_fail"), std::runtime_error);
  // The failed load took a second use of c and gave it back, leaving only the one made by hand.
  EXPECT_EQ(c.UseCount(), 1);
  EXPECT_EQ(loader.Loaded().size(), 1u);
}

TEST_F(PackageLoaderTest, PackagesThatCannotBeLoadedLeaveNothingLoaded) {
  struct Case {
    std::string name;
    // A fragment the error message must contain, not the whole message.
    const char* says;
  };
  const Case cases[] = {
      {"pkgtest_nowhere", "O módulo pkgtest_nowhere não foi encontrado (procurado em "},
      {(kDir / "missing.so").string(), "não foi encontrado"},
      {"pkgtest_missing", "O módulo pkgtest_nowhere não foi encontrado"},
      {"pkgtest_cycle1",
       "depende de si mesmo: libpkgtest_cycle1.so → libpkgtest_cycle2.so → "
       "libpkgtest_cycle1.so"},
      {"pkgtest_design", "é de projeto"},
      {"pkgtest_oldabi", "gerado para o formato 99"},
      {"pkgtest_refuse", "recusou-se a iniciar"},
      {"pkgtest_plain", "não é um módulo do sistema"},
      {"pkgtest_pathreq", "por um caminho"},
      {"pkgtest_noinfo", "não informa o que contém"},
      {"pkgtest_badlist", "lista malformada de unidades contidas"},
      {"pkgtest_badtable", "tabela de inicialização malformada"},
      {(kDir / "not_a_library.so").string(), "não pôde ser carregado"},
      {"", "sem nome"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh loader for each case keeps one failure from influencing the next.
    PackageLoader loader = MakeLoader();
    try {
      loader.Load(c.name);
      ADD_FAILURE() << "loaded";
    } catch (const EPackageError& e) {
      EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.what();
    }
    EXPECT_TRUE(loader.Loaded().empty());
    // Every unit initialized on the way (pkgtest_c for pkgtest_missing, the refused
    // package's requirement...) was finalized again, every attach detached.
    std::map<std::string, int> open;
    // Keeps a balance per name: "init pkgtest_c.U1" adds 1 to "pkgtest_c.U1" and its fini takes 1
    // away. A missing undo ends at 1 and an undo without its start at -1, so both fail. Other
    // verbs, such as ctor and refuse, are not counted.
    for (const std::string& e : Take()) {
      const auto space = e.find(' ');
      const std::string verb = e.substr(0, space), what = e.substr(space + 1);
      if (verb == "init" && what.ends_with(".U3")) continue;  // has no finalization
      if (verb == "init" || verb == "attach") ++open[what];
      if (verb == "fini" || verb == "detach") --open[what];
    }
    for (const auto& [what, n] : open) EXPECT_EQ(n, 0) << what;
  }
}

// A package without a process-attach entry is neither attached nor detached, also when
// its initialization fails and what it loaded is given back.
TEST_F(PackageLoaderTest, PackageWithoutAttachEntryIsNeverDetached) {
  PackageLoader loader = MakeLoader();
  EXPECT_THROW(loader.Load("pkgtest_noentry"), std::runtime_error);
  // U1 and U2 complete and the failure comes after them, so both are finalized in reverse before
  // pkgtest_c is released.
  EXPECT_EQ(Take(), Join({{"ctor pkgtest_noentry", "ctor pkgtest_c"},
                          Init("pkgtest_c"),
                          {"init pkgtest_noentry.U1", "init pkgtest_noentry.U2",
                           "fini pkgtest_noentry.U2", "fini pkgtest_noentry.U1"},
                          Fini("pkgtest_c")}));
  EXPECT_TRUE(loader.Loaded().empty());
}

TEST_F(PackageLoaderTest, RequiredOnlyPackageCannotBeUnloadedByHand) {
  PackageLoader loader = MakeLoader();
  loader.Load("pkgtest_a");
  Package* b = loader.Find("pkgtest_b");
  ASSERT_NE(b, nullptr);
  // The single use of b belongs to a; the refused call must leave that count as it was.
  EXPECT_THROW(loader.Unload(*b), EPackageError);
  EXPECT_EQ(b->UseCount(), 1);
}

TEST_F(PackageLoaderTest, DestroyingTheLoaderUnloadsWhatIsStillLoaded) {
  {
    // The inner block ends the loader's life before the final check. Although b was loaded first
    // and by hand, a goes first because it requires b.
    PackageLoader loader = MakeLoader();
    loader.Load("pkgtest_b");
    loader.Load("pkgtest_a");
    Take();
  }
  EXPECT_EQ(Take(), Join({Fini("pkgtest_a"), Fini("pkgtest_b"), Fini("pkgtest_c")}));
}

}  // namespace
}  // namespace platform
