/*
 * Keeps a statement's parameters in a vector searched from the front, one entry per name, in order
 * of first use.
 */
#include "platform/sql/sql_params.h"

namespace platform {

SqlParams::SqlParams(std::initializer_list<std::pair<std::string, Variant>> values) {
  values_.reserve(values.size());
  // Going through Set makes the last of duplicate names win.
  for (const auto& [name, value] : values) Set(name, value);
}

SqlParams& SqlParams::Set(std::string name, Variant value) {
  for (auto& entry : values_) {
    if (entry.first == name) {
      entry.second = std::move(value);
      return *this;
    }
  }
  values_.emplace_back(std::move(name), std::move(value));
  return *this;
}

// The pointer goes stale once Set adds another name, since the vector may reallocate.
const Variant* SqlParams::Find(std::string_view name) const {
  for (const auto& entry : values_) {
    if (entry.first == name) return &entry.second;
  }
  return nullptr;
}

}  // namespace platform
