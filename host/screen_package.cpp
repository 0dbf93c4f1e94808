/*
 * Keeps one loaded package behind a pointer that also serves as the loaded flag: Load sets it,
 * IniProc goes through Load first, and the readers resolve exported names through Global, which
 * throws while it is null.
 */
#include "host/screen_package.h"

#include "platform/core/exceptions.h"

namespace host {

ScreenPackage::ScreenPackage(std::vector<std::filesystem::path> search_path)
    : search_path_(search_path), loader_(std::move(search_path)) {}

ScreenPackage::~ScreenPackage() {
  if (package_) {
    try {
      loader_.Unload(*package_);
    } catch (...) {
      // The finalization of a package being dropped at exit has no one to report to.
    }
  }
}

void ScreenPackage::Load() {
  if (package_) return;
  package_ = &loader_.Load(kScreenPackage);
}

void ScreenPackage::IniProc() {
  Load();
  package_->Entry<void()>("IniProc")();
}

void* ScreenPackage::Global(const std::string& name) const {
  if (!package_)
    throw platform::Exception("the package " + std::string(kScreenPackage) + " is not loaded");
  void* p = package_->FindEntry(name);
  if (!p) throw platform::Exception("the package exports no global " + name);
  return p;
}

// Caches the address of the exported variable, not its value, so a screen created or destroyed
// later still shows through the second dereference. A failed lookup throws before the cache is
// set, and the next call looks again.
const void* ScreenPackage::Form() const {
  if (form_global_ == nullptr) {
    form_global_ = static_cast<const void* const*>(Global("frmPlanejEquip"));
  }
  return *form_global_;
}

bool ScreenPackage::Boolean(const std::string& name) const {
  return *static_cast<const bool*>(Global(name));
}

std::int32_t ScreenPackage::Int32(const std::string& name) const {
  return *static_cast<const std::int32_t*>(Global(name));
}

}  // namespace host
