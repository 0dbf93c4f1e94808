// ScreenPackage: the planning screen's package as the host uses it: loaded on demand
// through the package loader, opened with its exported IniProc, its exported unit
// globals read by plain name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pkg/package_loader.h"

namespace host {

inline constexpr const char* kScreenPackage = "Pkg_kdm05800";

class ScreenPackage {
 public:
  // `search_path`: folders searched for the package and the packages it requires.
  explicit ScreenPackage(std::vector<std::filesystem::path> search_path);
  // Unloads the package (its finalization runs). The forms it created must be gone.
  ~ScreenPackage();
  ScreenPackage(const ScreenPackage&) = delete;
  ScreenPackage& operator=(const ScreenPackage&) = delete;

  // Loads the package (required packages first, then its initialization) unless it
  // is loaded. Throws what the loader throws (EPackageError, or the initialization's
  // exception); nothing stays loaded then.
  void Load();
  bool Loaded() const { return package_ != nullptr; }

  // Calls the exported IniProc, loading the package first when needed. Its
  // exceptions propagate.
  void IniProc();

  // The exported unit globals. Throws platform::Exception when the package is not
  // loaded or does not export the name.
  // The value of frmPlanejEquip: the screen's address, or null.
  const void* Form() const;
  bool FormCreated() const { return Form() != nullptr; }
  bool Boolean(const std::string& name) const;
  std::int32_t Int32(const std::string& name) const;

  const std::vector<std::filesystem::path>& SearchPath() const { return search_path_; }

 private:
  void* Global(const std::string& name) const;

  std::vector<std::filesystem::path> search_path_;
  platform::PackageLoader loader_;
  platform::Package* package_ = nullptr;
  // Where frmPlanejEquip lives, once looked up: the package stays loaded from its load
  // to this object's end, and every command asks for the screen.
  mutable const void* const* form_global_ = nullptr;
};

}  // namespace host
