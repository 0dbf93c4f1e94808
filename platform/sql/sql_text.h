// Parameter markers of SQL text: finds the :NAME markers outside quotes and comments
// and rewrites them into the positional markers of a back end.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

struct PositionalSql {
  std::string text;                // markers replaced by "?N" (SQLite) or "$N" (PostgreSQL)
  std::vector<std::string> names;  // distinct names in order of first use; N = index + 1
};

// A marker is ':' followed by a letter or '_' and then letters, digits or '_', not
// preceded by ':' (so PostgreSQL's "::type" casts stay as written). Quoted texts
// ('...', "..."), "--" line comments and "/* */" comments are copied unchanged.
// `dollar` chooses "$N" over "?N".
PositionalSql ToPositional(std::string_view sql, bool dollar);

// What a connection keeps per SQL text (its markers, a compiled statement), looked up by
// the text itself without building a string. At most kLimit texts: SQL built at run
// time would pile up, so all are dropped when one more would pass the limit.
template <class T>
class SqlTextCache {
 public:
  static constexpr size_t kLimit = 256;

  // The value kept for `sql`, or null.
  T* Find(std::string_view sql) {
    auto it = map_.find(sql);
    return it == map_.end() ? nullptr : &it->second;
  }
  // Keeps `value` for `sql`, which must not be kept already.
  T& Add(std::string_view sql, T value) {
    if (map_.size() >= kLimit) map_.clear();
    return map_.emplace(std::string(sql), std::move(value)).first->second;
  }
  // True when the next Add drops every text kept.
  bool Full() const { return map_.size() >= kLimit; }
  void Erase(std::string_view sql) {
    if (auto it = map_.find(sql); it != map_.end()) map_.erase(it);
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, T, Hash, std::equal_to<>> map_;
};

}  // namespace platform
