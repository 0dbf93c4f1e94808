/*
 * Rewrites SQL in one pass from left to right: each step recognises what starts at i, appends it
 * or its replacement to the output and moves i past it. Quoted texts and comments are taken whole,
 * so a colon inside them never reaches the marker branch.
 */
#include "platform/sql/sql_text.h"

#include <algorithm>

namespace platform {
namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

}  // namespace

PositionalSql ToPositional(std::string_view sql, bool dollar) {
  PositionalSql out;
  out.text.reserve(sql.size() + 8);
  const size_t n = sql.size();
  size_t i = 0;
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      // A doubled quote inside a quoted text is an escaped quote, not its end.
      size_t j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // j stands on the closing quote, or at n when the text is unterminated; the minimum keeps
      // the step past the quote within the input.
      j = std::min(j + 1, n);
      out.text.append(sql.substr(i, j - i));
      i = j;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      size_t j = sql.find('\n', i);
      j = j == std::string_view::npos ? n : j;
      out.text.append(sql.substr(i, j - i));
      i = j;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      size_t j = sql.find("*/", i + 2);
      j = j == std::string_view::npos ? n : j + 2;
      out.text.append(sql.substr(i, j - i));
      i = j;
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      // Both colons are consumed together; otherwise the second colon of "::date" would start a
      // marker named date.
      out.text.append("::");
      i += 2;
    } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1])) {
      size_t j = i + 1;
      while (j < n && IsNameChar(sql[j])) ++j;
      std::string name(sql.substr(i + 1, j - i - 1));
      auto it = std::find(out.names.begin(), out.names.end(), name);
      // For a new name this is the current size, the position push_back then gives it. With ":A +
      // :B + :A" the markers are numbered 1, 2, 1 and names holds A, B.
      size_t index = static_cast<size_t>(it - out.names.begin());
      if (it == out.names.end()) out.names.push_back(std::move(name));
      out.text.push_back(dollar ? '$' : '?');
      out.text.append(std::to_string(index + 1));
      i = j;
    } else {
      out.text.push_back(c);
      ++i;
    }
  }
  return out;
}

}  // namespace platform
