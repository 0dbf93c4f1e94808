// TParam and TParams: the values of a query's :NAME parameters. A value always travels
// to the database as a bound parameter, never as part of the SQL text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/variant.h"

namespace framework {

class TParam {
 public:
  explicit TParam(std::string name) : name_(std::move(name)) {}

  // As written in the SQL, without the colon.
  const std::string& Name() const { return name_; }

  // A parameter never set, or cleared, is null and binds SQL NULL (which equals
  // nothing, so a cleared code finds no row).
  bool IsNull() const { return value_.IsNull(); }
  void Clear() { value_ = platform::Variant(); }

  // The value as text ("" for null).
  std::string AsString() const;
  // Sets a text value; the text is bound exactly as given (an empty text is an empty
  // text, not null).
  void SetAsString(std::string text) { value_ = platform::Variant(std::move(text)); }

  const platform::Variant& Value() const { return value_; }
  // Any value the database layer can bind (null, Boolean, numbers, text, TDateTime);
  // EDatabaseError for arrays and packets.
  void SetValue(platform::Variant value);

 private:
  std::string name_;
  platform::Variant value_;
};

class TParams {
 public:
  // The parameters in the order they first appear in the SQL. Items throws
  // EDatabaseError for an index outside 0..Count()-1.
  int Count() const { return static_cast<int>(params_.size()); }
  TParam& Items(int index) const;

  // The parameter of that name (exact, as written in the SQL), or null.
  TParam* FindParam(std::string_view name) const;
  // Same, but throws EDatabaseError "Parâmetro 'NAME' não encontrado" when absent.
  TParam& ParamByName(std::string_view name) const;

  // Makes the list the names given, in order; a parameter whose name stays keeps its
  // value.
  void Rebuild(const std::vector<std::string>& names);

 private:
  std::vector<std::unique_ptr<TParam>> params_;
};

}  // namespace framework
