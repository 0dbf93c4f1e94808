/*
 * Strips blanks and pads codes; EmptyString and Ajusta both rely on Trim, so they agree on what is
 * empty.
 */
#include "framework/mko/text_rules.h"

#include <cstddef>

#include "platform/core/utf8.h"

namespace framework {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool EmptyString(std::string_view text) { return Trim(text).empty(); }

std::string Ajusta(std::string_view text, int width) {
  const std::string_view core = Trim(text);
  if (core.empty()) return std::string();
  const size_t length = platform::Utf8Length(core);
  // Tested before the subtraction, whose unsigned result would otherwise wrap. "12" in width 10
  // gets 10 - 2 = 8 zeros.
  if (width <= 0 || length >= static_cast<size_t>(width)) return std::string(core);
  std::string result(static_cast<size_t>(width) - length, '0');
  result.append(core);
  return result;
}

}  // namespace framework
