/*
 * Holds the process's module records as bare pointers in a function-local static, created on first
 * use and therefore ready for packages that register during start-up. Modules returns a copy of
 * the list.
 */
#include "module/module_list.h"

#include <algorithm>

namespace module {

namespace {

std::vector<TLibModule*>& List() {
  static std::vector<TLibModule*> list;
  return list;
}

}  // namespace

void RegisterModule(TLibModule* m) {
  auto& list = List();
  if (std::find(list.begin(), list.end(), m) == list.end()) list.insert(list.begin(), m);
}

void UnregisterModule(TLibModule* m) {
  auto& list = List();
  list.erase(std::remove(list.begin(), list.end(), m), list.end());
}

std::vector<const TLibModule*> Modules() {
  const auto& list = List();
  return {list.begin(), list.end()};
}

}  // namespace module
