// Filter expressions of datasets (grammar in dataset.h). Internal to the data layer.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/format.h"
#include "platform/core/packet.h"

namespace platform {

class FilterExpr {
 public:
  // Parses `text`; throws EDatabaseError naming the fault and its position. An empty
  // (or blank) text matches every row.
  static FilterExpr Parse(std::string_view text);

  FilterExpr(FilterExpr&&) noexcept;
  FilterExpr& operator=(FilterExpr&&) noexcept;
  ~FilterExpr();

  // Resolves field names to columns of `fields` and reads the literals by their
  // field's type under `settings`. Throws EDatabaseError for an unknown field or a
  // literal that its field cannot read.
  void Bind(const std::vector<FieldDef>& fields, const TFormatSettings& settings);

  bool MatchesAll() const { return root_ == nullptr; }
  // Precondition: bound.
  bool Match(const Row& row) const;

  struct Node;

 private:
  FilterExpr();
  std::unique_ptr<Node> root_;
};

}  // namespace platform
