// PackageLoader: loads packages (shared libraries exporting the entries of
// package_abi.h) after the packages they require, runs their initialization, finds
// their exported entries by plain name and, at unload, runs their finalization.
//
// A package is known by its file: loading one that is already loaded, under any name
// that resolves to the same file, counts one more use and runs nothing; it is
// finalized and released when its last use is unloaded. Required packages count one
// use for each package that requires them.
//
// Not thread-safe; packages must not load or unload packages from their Initialize or
// Finalize through the same loader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/user_text.h"
#include "platform/pkg/pkg_texts.h"

namespace platform {

// A package that cannot be found, is not a package, requires itself or cannot be
// loaded by the dynamic loader.
class EPackageError : public Exception {
  using Exception::Exception;
};

// A loaded package. Owned by its loader; valid until its last use is unloaded.
class Package {
 public:
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // Its name (as first asked for; for a package loaded from a file path, the file name
  // without "lib" and ".so"), and the file it was loaded from.
  const std::string& Name() const { return name_; }
  const std::filesystem::path& Path() const { return path_; }

  bool RuntimeOnly() const { return runtime_only_; }
  // The required packages, as named in the package, and the units it contains.
  const std::vector<std::string>& Requires() const { return requires_; }
  const std::vector<std::string>& Contains() const { return contains_; }
  // The units of its initialization table, in table order.
  const std::vector<std::string>& Units() const { return units_; }

  // Uses counted so far: explicit loads plus packages that require it.
  int UseCount() const { return uses_; }

  // The exported entry `name` (plain, unmangled), or null when there is none.
  void* FindEntry(const std::string& name) const;

  // The exported function `name` as a `Fn*`. Throws EPackageError when absent.
  template <typename Fn>
  Fn* Entry(const std::string& name) const {
    static_assert(std::is_function_v<Fn>);
    void* p = FindEntry(name);
    if (!p) throw EPackageError(FillText(pkg_texts::kNoEntry, {name_, name}));
    return reinterpret_cast<Fn*>(p);
  }

 private:
  friend class PackageLoader;
  Package() = default;

  std::string name_;
  std::filesystem::path path_;
  void* handle_ = nullptr;
  bool runtime_only_ = false;
  std::vector<std::string> requires_;
  std::vector<std::string> contains_;
  std::vector<std::string> units_;
  std::vector<Package*> required_;  // one use held on each
  int uses_ = 0;
  bool attached_ = false;
};

class PackageLoader {
 public:
  // `search_path`: folders searched, in order, for a package named without a folder,
  // after the folder of the package that requires it.
  explicit PackageLoader(std::vector<std::filesystem::path> search_path = {});
  // Unloads every use still loaded through this loader, last loaded first. Errors
  // raised by finalizations are dropped here; call Unload to see them.
  ~PackageLoader();
  PackageLoader(const PackageLoader&) = delete;
  PackageLoader& operator=(const PackageLoader&) = delete;

  // Loads `name` and returns it. `name` is a file path (it holds a '/') or a package
  // name, looked for as NAME, libNAME.so and NAME.so in the search path. Its required
  // packages are loaded (recursively, in their order) and initialized before its own
  // initialization runs. On any failure nothing stays loaded by this call and the
  // error propagates: EPackageError for a package not found, not a package, of
  // another ABI version, design-time only, requiring itself, or refused by its
  // process-attach entry; the exception of a failing initialization as thrown.
  Package& Load(const std::string& name);

  // Gives back one use of `package`. At its last use its finalization runs in reverse
  // unit order, its detach entry runs, it is released, and then its required packages
  // are given back, last first. Every step runs even when one throws; the first error
  // is rethrown afterwards. Throws EPackageError for a package not loaded here.
  void Unload(Package& package);

  // The loaded package of that name or file, or null.
  Package* Find(const std::string& name) const;

  // Every loaded package, in load order (required packages before their users).
  std::vector<const Package*> Loaded() const;

 private:
  std::filesystem::path Resolve(const std::string& name, const std::filesystem::path& near) const;
  // Loads `name` (one more use when that file is loaded already) with `loading` the
  // files being loaded further up the chain of requirements.
  Package& Acquire(const std::string& name, const std::filesystem::path& near,
                   std::vector<std::filesystem::path>& loading);
  // The loaded package of that (resolved) file, or null.
  Package* LoadedFrom(const std::filesystem::path& path) const;
  // A package not yet started: its file opened by the dynamic loader.
  static std::unique_ptr<Package> Open(const std::string& name, const std::filesystem::path& path);
  // Reads what the package says of itself, acquires its required packages, attaches
  // it and runs its initialization. On failure Abandon undoes what was done.
  void Start(Package& package, const std::string& name,
             std::vector<std::filesystem::path>& loading);
  void Abandon(Package& package);
  void Release(Package& package);

  std::vector<std::filesystem::path> search_path_;
  std::vector<std::unique_ptr<Package>> packages_;  // load order
  std::vector<Package*> explicit_uses_;             // one entry per Load not yet unloaded
};

}  // namespace platform
