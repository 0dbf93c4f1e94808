/*
 * Checks the filling of numbered places in message texts and the Portuguese wording of system
 * error numbers.
 */
#include "platform/core/user_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using platform::FillText;
using platform::SystemReason;

// Places are matched by number, so arguments may be reordered or repeated. Braces without a number
// are copied unchanged.
TEST(FillText, ArgumentsTakeTheirPlacesAndOtherBracesStay) {
  const struct {
    const char* text;
    std::initializer_list<std::string_view> args;
    const char* filled;
  } cases[] = {
      {"em {0} ({1}).",
       {"127.0.0.1:8211", "conexão recusada"},
       "em 127.0.0.1:8211 (conexão recusada)."},
      {"{1} antes de {0}", {"a", "b"}, "b antes de a"},
      {"{0}{0}", {"x"}, "xx"},
      {"falta {1}", {"x"}, "falta {1}"},  // an argument not given stays as written
      {"{a} {} {", {"x"}, "{a} {} {"},
      {"", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FillText(c.text, c.args), c.filled);
  }
}

// The cases use the errno macros because their numbers differ between systems. Values without a
// wording, including 0, fall back to the number itself.
TEST(SystemReason, CommonValuesInPortugueseAndAnyOtherByNumber) {
  const struct {
    int error;
    const char* reason;
  } cases[] = {
      {ENOENT, "arquivo ou pasta inexistente"},
      {EACCES, "permissão negada"},
      {ENOSPC, "não há espaço livre no disco"},
      {ECONNREFUSED, "conexão recusada"},
      {ELOOP, "links simbólicos demais no caminho"},
      {0, "erro do sistema 0"},
      {99999, "erro do sistema 99999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(SystemReason(c.error), c.reason);
  }
}

}  // namespace
