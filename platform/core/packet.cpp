#include "platform/core/packet.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/core/text_case.h"
#include "platform/core/utf8.h"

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

std::optional<size_t> FindField(const std::vector<FieldDef>& fields,
                                std::string_view name) noexcept {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (SameTextIgnoringCase(fields[i].name, name)) return i;
  }
  return std::nullopt;
}

void WidenTextFields(DataPacket& p) {
  for (size_t i = 0; i < p.fields.size(); ++i) {
    if (p.fields[i].type != FieldType::String) continue;
    for (const Row& r : p.rows) {
      if (r[i].type() == Variant::Type::String) {
        p.fields[i].size =
            std::max(p.fields[i].size, static_cast<int>(Utf8Length(r[i].AsString())));
      }
    }
  }
}

}  // namespace platform
