#include "platform/core/result_object.h"

#include <utility>
#include <vector>

namespace platform {

namespace {

bool IsMember(const Variant& item) {
  if (item.type() != Variant::Type::Array) return false;
  const auto& pair = item.AsArray();
  return pair.size() == 2 && pair[0].type() == Variant::Type::String;
}

}  // namespace

Variant MakeMember(std::string name, Variant value) {
  return Variant(std::vector<Variant>{Variant(std::move(name)), std::move(value)});
}

bool IsResultObject(const Variant& value) {
  if (value.type() != Variant::Type::Array) return false;
  for (const Variant& item : value.AsArray()) {
    if (!IsMember(item)) return false;
  }
  return true;
}

const Variant* FindMember(const Variant& value, std::string_view name) {
  if (!IsResultObject(value)) return nullptr;
  for (const Variant& item : value.AsArray()) {
    const auto& pair = item.AsArray();
    if (pair[0].AsString() == name) return &pair[1];
  }
  return nullptr;
}

}  // namespace platform
