/*
 * Checks that field type names convert both ways and that fields are found by name, with an empty
 * optional where nothing matches.
 */
#include "platform/core/packet.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FieldTypeNames, EachTypeHasOneNameThatReadsBack) {
  // A new field type has to be added to this list by hand to be covered.
  for (FieldType t :
       {FieldType::String, FieldType::Float, FieldType::Integer, FieldType::DateTime}) {
    EXPECT_EQ(FieldTypeFromName(FieldTypeName(t)), t) << FieldTypeName(t);
  }
  EXPECT_EQ(FieldTypeName(FieldType::DateTime), "datetime");
  for (const char* name : {"String", "DATETIME", "date", "", "double"}) {
    EXPECT_FALSE(FieldTypeFromName(name).has_value()) << name;
  }
}

}  // namespace
}  // namespace platform

// Case is ignored, but the whole name must match: a prefix or a trailing blank finds nothing. The
// optional keeps index 0 apart from no match.
TEST(FindField, MatchesTheNameWithoutRegardToCase) {
  const std::vector<platform::FieldDef> fields{{"CDOPERADOR", platform::FieldType::String, 12},
                                               {"VRPERCTEMPOEST", platform::FieldType::Float, 0}};
  const struct {
    const char* name;
    std::optional<size_t> found;
  } cases[] = {
      {"CDOPERADOR", 0},  {"vrPercTempoEst", 1},         {"VRPERCTEMPO", std::nullopt},
      {"", std::nullopt}, {"CDOPERADOR ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FindField(fields, c.name), c.found) << c.name;
  EXPECT_EQ(platform::FindField({}, "CDOPERADOR"), std::nullopt);
}
