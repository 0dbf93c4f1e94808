/*
 * Holds query parameters as named variants and finds them by exact name. The list owns each TParam
 * on the heap and hands out pointers and references to it, so these stay good across a Rebuild
 * that keeps the parameter and dangle after one that drops it.
 */
#include "framework/mko/query_params.h"

#include "platform/core/exceptions.h"

namespace framework {

std::string TParam::AsString() const {
  using T = platform::Variant::Type;
  switch (value_.type()) {
    case T::Null:
      return std::string();
    case T::String:
      return value_.AsString();
    default:
      return value_.DebugText();
  }
}

void TParam::SetValue(platform::Variant value) {
  using T = platform::Variant::Type;
  // The type is tested before the assignment, so a refused value leaves the old one in place.
  const T t = value.type();
  if (t == T::Array || t == T::Data || t == T::Changes) {
    throw platform::EDatabaseError("Parâmetro '" + name_ + "' não aceita este tipo de valor");
  }
  value_ = std::move(value);
}

TParam& TParams::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw platform::EDatabaseError("Parâmetro " + std::to_string(index) + " não existe");
  }
  return *params_[static_cast<size_t>(index)];
}

TParam* TParams::FindParam(std::string_view name) const {
  for (const auto& p : params_) {
    if (p->Name() == name) return p.get();
  }
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) const {
  TParam* p = FindParam(name);
  if (p == nullptr) {
    throw platform::EDatabaseError("Parâmetro '" + std::string(name) + "' não encontrado");
  }
  return *p;
}

void TParams::Rebuild(const std::vector<std::string>& names) {
  std::vector<std::unique_ptr<TParam>> next;
  next.reserve(names.size());
  for (const std::string& name : names) {
    std::unique_ptr<TParam> kept;
    // A parameter already taken leaves a null slot, hence the test on p. With A=1 and B=2, the
    // names B, C give B=2 and a null C, and A is destroyed.
    for (auto& p : params_) {
      if (p && p->Name() == name) {
        kept = std::move(p);
        break;
      }
    }
    next.push_back(kept ? std::move(kept) : std::make_unique<TParam>(name));
  }
  params_ = std::move(next);
}

}  // namespace framework
