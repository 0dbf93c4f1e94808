/*
 * Picks the translated companion file of a package and loads it with dlopen. The language setting
 * from the environment becomes at most two file names, and the first one that exists and loads
 * wins. The caller owns the handle and gives it back through FreeResourceModule.
 */
#include "module/resource_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace module {

std::vector<std::string> ResourceModuleCandidates(const std::string& module_file,
                                                  const std::string& lang) {
  if (module_file.empty() || module_file.size() >= kModuleNameBuffer) return {};
  std::string code = lang.substr(0, lang.find_first_of(".@"));
  if (code.empty() || code == "C" || code == "POSIX") return {};
  // Only letters, digits and '_' make a language code, so a setting cannot point the
  // lookup into another folder.
  for (char c : code) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return {};
  }
  std::vector<std::string> names{module_file + "." + code};
  const size_t underscore = code.find('_');
  if (underscore != std::string::npos && underscore > 0) {
    // "pt_BR.UTF-8" was cut to "pt_BR" above, so the second name ends in ".pt".
    names.push_back(module_file + "." + code.substr(0, underscore));
  }
  return names;
}

void* LoadResourceModule(const std::string& module_file) {
  const char* lang = nullptr;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // The first non-empty variable decides even if it names no language: LC_ALL=C yields no
    // candidates, whatever LANG holds.
    if (v && *v) {
      lang = v;
      break;
    }
  }
  if (!lang) return nullptr;
  for (const std::string& candidate : ResourceModuleCandidates(module_file, lang)) {
    std::error_code ec;
    // The error_code overload reports a failed file check as false instead of throwing.
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  }
  return nullptr;
}

void FreeResourceModule(void* resource_module) {
  if (resource_module) ::dlclose(resource_module);
}

}  // namespace module
