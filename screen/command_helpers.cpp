/*
 * Small shared steps for the screen's commands: building packet fields from the design's list,
 * finding a column in a service's answer or failing with a user text, reading cells with null
 * taken as empty or zero, and formatting tree codes and counts.
 */
#include "screen/command_helpers.h"

#include <optional>

#include "framework/mko/hostcfg.h"
#include "platform/core/exceptions.h"
#include "platform/core/variant.h"
#include "platform/ui/mask.h"
#include "screen/command_texts.h"
#include "screen/design.h"

namespace screen {

// The operator plan's columns in its order, as the design defines them.
std::vector<platform::FieldDef> PlanOperFields() {
  std::vector<platform::FieldDef> fields;
  for (const design::FieldSpec& f : design::Fields()) {
    if (f.dataset != "cdsPlanOper") continue;
    // Only strings carry a size: a design size of 0 or less becomes kDefaultStringSize, and other
    // types get 0.
    const int size = f.type != platform::FieldType::String ? 0
                     : f.size > 0                          ? f.size
                                                           : design::kDefaultStringSize;
    fields.push_back({std::string(f.column), f.type, size});
  }
  return fields;
}

size_t AnswerColumn(const platform::DataPacket& packet, std::string_view name) {
  // The optional is tested, not the index, so column 0 counts as found.
  if (const std::optional<size_t> i = platform::FindField(packet.fields, name)) return *i;
  throw platform::Exception(CommandText(texts::kAnswerWithoutColumn, {name}));
}

std::string TextOf(const platform::Variant& v) { return v.IsNull() ? std::string() : v.AsString(); }
double NumberOf(const platform::Variant& v) { return v.IsNull() ? 0.0 : v.AsDouble(); }

// A process tree code as the screen shows it, with its picture.
std::string ShowTreeCode(const std::string& code) {
  // An empty code stays empty, whatever literals the picture holds.
  if (code.empty()) return code;
  return platform::FormatMaskText(
      framework::DBPict(static_cast<framework::TPictType>(design::kProcessTreePicture)), code);
}

std::string Lines(size_t n) { return CountText(n, texts::kLine, texts::kLines); }
std::string Operators(size_t n) { return CountText(n, texts::kOperator, texts::kOperators); }

}  // namespace screen
