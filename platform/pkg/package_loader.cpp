#include "platform/pkg/package_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <exception>
#include <system_error>

#include "platform/core/user_text.h"
#include "platform/pkg/package_abi.h"
#include "platform/pkg/pkg_texts.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

using GetPackageInfoFn = const PackageInfo*();
using GetPackageInfoTableFn = PackageInitTable*();
using InitializeFn = void();
using FinalizeFn = void();
using PackageEntryPointFn = int(const PackageModule*, int);

// dlsym gives an object pointer; POSIX guarantees it converts to the function's type.
template <typename Fn>
Fn* Symbol(void* handle, const char* name) {
  return reinterpret_cast<Fn*>(::dlsym(handle, name));
}

std::string LastDlError() {
  const char* e = ::dlerror();
  return e ? e : "erro desconhecido";
}

std::vector<std::string> Names(const char* const* names, int32_t count, const std::string& package,
                               std::string_view what) {
  if (count < 0 || (count > 0 && !names)) {
    throw EPackageError(FillText(pkg_texts::kMalformedList, {package, what}));
  }
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    if (!names[i]) throw EPackageError(FillText(pkg_texts::kMalformedList, {package, what}));
    out.emplace_back(names[i]);
  }
  return out;
}

// The package name of a file: libNAME.so and NAME.so give NAME.
std::string NameOfFile(const fs::path& file) {
  std::string name = file.filename().string();
  // "libreport.so" and "report.so" both give "report"; "lib.so" gives "lib", since the prefix goes
  // only when something follows it.
  const bool prefixed = name.starts_with("lib") && name.ends_with(".so");
  if (name.ends_with(".so")) name.resize(name.size() - 3);
  if (prefixed && name.size() > 3) name.erase(0, 3);
  return name;
}

// Resolves symbolic links and "..", so that two spellings of one file compare equal; Acquire and
// Find recognize a loaded package by this path. On an error the path is only made absolute.
fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? fs::absolute(p) : c;
}

// "a.so → b.so → a.so" when `path` is already being loaded further up the chain.
void CheckNotLoading(const std::string& name, const fs::path& path,
                     const std::vector<fs::path>& loading) {
  if (std::find(loading.begin(), loading.end(), path) == loading.end()) return;
  std::string chain;
  for (const fs::path& p : loading) chain += p.filename().string() + " → ";
  throw EPackageError(
      FillText(pkg_texts::kRequiresItself, {name, chain + path.filename().string()}));
}

// A package's info must be there, of this program's format and not design-time only.
void CheckInfo(const PackageInfo* info, const std::string& name) {
  if (!info) throw EPackageError(FillText(pkg_texts::kNoInfo, {name}));
  if (info->abi_version != kPackageAbiVersion) {
    throw EPackageError(FillText(pkg_texts::kWrongFormat, {name, std::to_string(info->abi_version),
                                                           std::to_string(kPackageAbiVersion)}));
  }
  if (info->flags & kPackageDesignOnly) {
    throw EPackageError(FillText(pkg_texts::kDesignOnly, {name}));
  }
}

// The unit names of an initialization table, checked for its shape.
std::vector<std::string> UnitNames(const PackageInitTable* table, const std::string& name) {
  if (!table || table->unit_count < 0 || (table->unit_count > 0 && !table->units)) {
    throw EPackageError(FillText(pkg_texts::kMalformedTable, {name}));
  }
  std::vector<std::string> units;
  for (int32_t i = 0; i < table->unit_count; ++i) {
    const char* unit = table->units[i].name;
    units.emplace_back(unit ? unit : "");
  }
  return units;
}

// What a package file says of itself through its entries, checked.
struct Description {
  bool runtime_only = false;
  std::vector<std::string> required;
  std::vector<std::string> contains;
  std::vector<std::string> units;
  InitializeFn* initialize = nullptr;
};

Description Describe(void* handle, const fs::path& path, const std::string& name) {
  auto* get_info = Symbol<GetPackageInfoFn>(handle, "GetPackageInfo");
  auto* get_table = Symbol<GetPackageInfoTableFn>(handle, "GetPackageInfoTable");
  auto* initialize = Symbol<InitializeFn>(handle, "Initialize");
  auto* finalize = Symbol<FinalizeFn>(handle, "Finalize");
  if (!get_info || !get_table || !initialize || !finalize) {
    // It lacks GetPackageInfo, GetPackageInfoTable, Initialize or Finalize.
    throw EPackageError(FillText(pkg_texts::kNotAPackage, {path.string()}));
  }
  const PackageInfo* info = get_info();
  CheckInfo(info, name);
  Description d;
  d.runtime_only = (info->flags & kPackageRuntimeOnly) != 0;
  d.required = Names(info->required, info->required_count, name, pkg_texts::kRequiredPackages);
  d.contains = Names(info->contains, info->contains_count, name, pkg_texts::kContainedUnits);
  d.units = UnitNames(get_table(), name);
  d.initialize = initialize;
  return d;
}

}  // namespace

void* Package::FindEntry(const std::string& name) const {
  if (!handle_) return nullptr;
  return ::dlsym(handle_, name.c_str());
}

PackageLoader::PackageLoader(std::vector<fs::path> search_path)
    : search_path_(std::move(search_path)) {}

PackageLoader::~PackageLoader() {
  // Each use is popped before its release, so one that throws is not tried again and the loop
  // still ends.
  while (!explicit_uses_.empty()) {
    Package* p = explicit_uses_.back();
    explicit_uses_.pop_back();
    try {
      Release(*p);
    } catch (...) {
      // Nobody is left to hear about it.
    }
  }
}

fs::path PackageLoader::Resolve(const std::string& name, const fs::path& near) const {
  if (name.empty()) throw EPackageError(std::string(pkg_texts::kNameEmpty));
  if (name.find('/') != std::string::npos) {
    std::error_code ec;
    if (fs::is_regular_file(name, ec)) return Canonical(name);
    throw EPackageError(FillText(pkg_texts::kFileNotFound, {name}));
  }
  std::vector<fs::path> folders;
  if (!near.empty()) folders.push_back(near);
  folders.insert(folders.end(), search_path_.begin(), search_path_.end());
  const std::string candidates[] = {name, "lib" + name + ".so", name + ".so"};
  std::string searched;
  for (const fs::path& folder : folders) {
    for (const std::string& file : candidates) {
      std::error_code ec;
      const fs::path p = folder / file;
      if (fs::is_regular_file(p, ec)) return Canonical(p);
    }
    searched += (searched.empty() ? "" : ", ") + folder.string();
  }
  throw EPackageError(FillText(
      pkg_texts::kNotFound, {name, searched.empty() ? std::string(pkg_texts::kNoFolder)
                                                    : FillText(pkg_texts::kSearched, {searched})}));
}

Package& PackageLoader::Load(const std::string& name) {
  std::vector<fs::path> loading;
  Package& p = Acquire(name, fs::path(), loading);
  explicit_uses_.push_back(&p);
  return p;
}

Package& PackageLoader::Acquire(const std::string& name, const fs::path& near,
                                std::vector<fs::path>& loading) {
  const fs::path path = Resolve(name, near);
  CheckNotLoading(name, path, loading);
  if (Package* loaded = LoadedFrom(path)) {
    ++loaded->uses_;
    return *loaded;
  }
  std::unique_ptr<Package> pkg = Open(name, path);
  loading.push_back(path);
  try {
    Start(*pkg, name, loading);
  } catch (...) {
    Abandon(*pkg);
    loading.pop_back();
    throw;
  }
  loading.pop_back();
  pkg->uses_ = 1;
  packages_.push_back(std::move(pkg));
  return *packages_.back();
}

Package* PackageLoader::LoadedFrom(const fs::path& path) const {
  for (const auto& p : packages_) {
    if (p->path_ == path) return p.get();
  }
  return nullptr;
}

std::unique_ptr<Package> PackageLoader::Open(const std::string& name, const fs::path& path) {
  auto pkg = std::unique_ptr<Package>(new Package());
  pkg->name_ = name.find('/') == std::string::npos ? name : NameOfFile(path);
  pkg->path_ = path;
  ::dlerror();
  pkg->handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!pkg->handle_) {
    throw EPackageError(FillText(pkg_texts::kCannotLoad, {name, LastDlError()}));
  }
  return pkg;
}

void PackageLoader::Start(Package& pkg, const std::string& name, std::vector<fs::path>& loading) {
  Description d = Describe(pkg.handle_, pkg.path_, name);
  pkg.runtime_only_ = d.runtime_only;
  pkg.requires_ = std::move(d.required);
  pkg.contains_ = std::move(d.contains);
  pkg.units_ = std::move(d.units);
  for (const std::string& required : pkg.requires_) {
    if (required.find('/') != std::string::npos) {
      throw EPackageError(FillText(pkg_texts::kRequiredByPath, {name, required}));
    }
    pkg.required_.push_back(&Acquire(required, pkg.path_.parent_path(), loading));
  }
  if (auto* entry_point = Symbol<PackageEntryPointFn>(pkg.handle_, "PackageEntryPoint")) {
    const PackageModule module{pkg.handle_, pkg.path_.c_str()};
    if (!entry_point(&module, kPackageAttach)) {
      throw EPackageError(FillText(pkg_texts::kRefusedAttach, {name}));
    }
    pkg.attached_ = true;
  }
  d.initialize();
}

void PackageLoader::Abandon(Package& pkg) {
  if (pkg.attached_) {
    const PackageModule module{pkg.handle_, pkg.path_.c_str()};
    try {
      Symbol<PackageEntryPointFn>(pkg.handle_, "PackageEntryPoint")(&module, kPackageDetach);
    } catch (...) {
    }
  }
  ::dlclose(pkg.handle_);
  for (auto it = pkg.required_.rbegin(); it != pkg.required_.rend(); ++it) {
    try {
      Release(**it);
    } catch (...) {
      // The load failure is the one to report.
    }
  }
}

void PackageLoader::Unload(Package& package) {
  const auto it = std::find(explicit_uses_.rbegin(), explicit_uses_.rend(), &package);
  if (it == explicit_uses_.rend()) {
    const bool loaded = std::any_of(packages_.begin(), packages_.end(),
                                    [&](const auto& p) { return p.get() == &package; });
    throw EPackageError(loaded ? FillText(pkg_texts::kNotLoadedAlone, {package.name_})
                               : std::string(pkg_texts::kNotLoaded));
  }
  explicit_uses_.erase(std::next(it).base());
  Release(package);
}

void PackageLoader::Release(Package& package) {
  if (--package.uses_ > 0) return;
  std::exception_ptr first;
  if (auto* finalize = Symbol<FinalizeFn>(package.handle_, "Finalize")) {
    try {
      finalize();
    } catch (...) {
      first = std::current_exception();
    }
  }
  if (package.attached_) {
    PackageModule module{package.handle_, package.path_.c_str()};
    try {
      Symbol<PackageEntryPointFn>(package.handle_, "PackageEntryPoint")(&module, kPackageDetach);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (::dlclose(package.handle_) != 0 && !first) {
    first = std::make_exception_ptr(
        EPackageError(FillText(pkg_texts::kCannotRelease, {package.name_, LastDlError()})));
  }
  package.handle_ = nullptr;
  const std::vector<Package*> required = std::move(package.required_);
  packages_.erase(std::find_if(packages_.begin(), packages_.end(),
                               [&](const auto& p) { return p.get() == &package; }));
  for (auto it = required.rbegin(); it != required.rend(); ++it) {
    try {
      Release(**it);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

Package* PackageLoader::Find(const std::string& name) const {
  for (const auto& p : packages_) {
    if (p->name_ == name || p->path_ == name) return p.get();
  }
  try {
    return LoadedFrom(Resolve(name, fs::path()));
  } catch (const EPackageError&) {
    return nullptr;
  }
}

std::vector<const Package*> PackageLoader::Loaded() const {
  std::vector<const Package*> out;
  out.reserve(packages_.size());
  for (const auto& p : packages_) out.push_back(p.get());
  return out;
}

}  // namespace platform
