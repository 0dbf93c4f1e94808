// Parameter markers of SQL text: finds the :NAME markers outside quotes and comments
// and rewrites them into the positional markers of a back end.
#pragma once

#include <string>
#include <string_view>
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

}  // namespace platform
