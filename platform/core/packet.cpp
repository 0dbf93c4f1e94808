/*
 * Maps field types to their packet names and back by scanning one shared table, so both directions
 * agree.
 */
#include "platform/core/packet.h"

#include <array>
#include <utility>

namespace platform {

namespace {

constexpr std::array<std::pair<FieldType, std::string_view>, 4> kTypeNames{{
    {FieldType::String, "string"},
    {FieldType::Float, "float"},
    {FieldType::Integer, "integer"},
    {FieldType::DateTime, "datetime"},
}};

}  // namespace

std::string_view FieldTypeName(FieldType type) noexcept {
  for (const auto& [t, name] : kTypeNames) {
    if (t == type) return name;
  }
  // A fallback for display only: FieldTypeFromName does not turn it back into a type.
  return "?";
}

std::optional<FieldType> FieldTypeFromName(std::string_view name) noexcept {
  for (const auto& [t, n] : kTypeNames) {
    if (n == name) return t;
  }
  return std::nullopt;
}

}  // namespace platform
