// Localized resource modules: a package's translated resources live in a file named
// after the package's own file with the language appended ("Pkg_kdm05800.so.pt_BR",
// then "Pkg_kdm05800.so.pt"), in the same folder.
#pragma once

#include <string>
#include <vector>

namespace module {

// The longest module file name the lookup accepts, in bytes: the name is read into a
// buffer of 261 characters, the last one the terminator. A longer name is not
// truncated into another file's name: the lookup finds nothing.
inline constexpr size_t kModuleNameBuffer = 261;

// The candidate file names for `module_file` under the language setting `lang` (as in
// LANG: "pt_BR.UTF-8"), most specific first. Empty when `lang` names no language
// ("", "C", "POSIX") or the file name does not fit the buffer.
std::vector<std::string> ResourceModuleCandidates(const std::string& module_file,
                                                  const std::string& lang);

// Loads the first candidate that exists as a shared library, for `module_file` under
// the user's language (LC_ALL, LC_MESSAGES, LANG in that order); null when there is
// none, and the module's own handle serves for resources.
void* LoadResourceModule(const std::string& module_file);

// Releases a module returned by LoadResourceModule.
void FreeResourceModule(void* resource_module);

}  // namespace module
