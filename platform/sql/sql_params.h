// SqlParams: the values of a statement's :NAME parameters. Values only ever travel as
// bound parameters; they never become part of the SQL text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/variant.h"

namespace platform {

class SqlParams {
 public:
  SqlParams() = default;
  // Names without the colon; matched exactly (case-sensitive), as written in the SQL.
  SqlParams(std::initializer_list<std::pair<std::string, Variant>> values);

  // Sets (or replaces) the value of `name`. A null Variant binds SQL NULL. Arrays and
  // packets cannot be bound; binding one throws EDatabaseError at execution.
  SqlParams& Set(std::string name, Variant value);

  // The value of `name`, or null when it was never set.
  const Variant* Find(std::string_view name) const;

  bool empty() const { return values_.empty(); }

 private:
  std::vector<std::pair<std::string, Variant>> values_;
};

}  // namespace platform
