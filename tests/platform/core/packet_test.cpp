/*
 * Checks that each field type gives a name that reads back as the same type, and that names match
 * exactly, case included, with no type returned for others.
 */
#include "platform/core/packet.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FieldTypeNames, EachTypeHasOneNameThatReadsBack) {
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
