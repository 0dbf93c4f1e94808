#include "platform/sql/sql_text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct Case {
  const char* sql;
  const char* sqlite;
  const char* pg;
  std::vector<std::string> names;
};

TEST(ToPositional, RewritesMarkersOutsideQuotesAndComments) {
  const Case cases[] = {
      {"SELECT 1", "SELECT 1", "SELECT 1", {}},
      {"WHERE A = :P_A AND B = :B1",
       "WHERE A = ?1 AND B = ?2",
       "WHERE A = $1 AND B = $2",
       {"P_A", "B1"}},
      // The same name twice binds one value.
      {":X + :Y + :X", "?1 + ?2 + ?1", "$1 + $2 + $1", {"X", "Y"}},
      {"'a :NOT' || :P", "'a :NOT' || ?1", "'a :NOT' || $1", {"P"}},
      {"'it''s :Q' = :P", "'it''s :Q' = ?1", "'it''s :Q' = $1", {"P"}},
      {"\"col:X\" = :P", "\"col:X\" = ?1", "\"col:X\" = $1", {"P"}},
      {"-- :C\n:P", "-- :C\n?1", "-- :C\n$1", {"P"}},
      {"/* :C */ :P", "/* :C */ ?1", "/* :C */ $1", {"P"}},
      {"x::integer", "x::integer", "x::integer", {}},
      {"'10:30' :1", "'10:30' :1", "'10:30' :1", {}},
      {"'unterminated :P", "'unterminated :P", "'unterminated :P", {}},
      {"a:", "a:", "a:", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    PositionalSql lite = ToPositional(c.sql, false);
    PositionalSql pg = ToPositional(c.sql, true);
    EXPECT_EQ(lite.text, c.sqlite);
    EXPECT_EQ(pg.text, c.pg);
    EXPECT_EQ(lite.names, c.names);
    EXPECT_EQ(pg.names, c.names);
  }
}

}  // namespace
}  // namespace platform
