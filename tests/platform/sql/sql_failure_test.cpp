// A database failure's reason for the planner, from the database's own words.
#include "platform/sql/sql_failure.h"

#include <gtest/gtest.h>

#include <string_view>

#include "platform/sql/sql_texts.h"

namespace platform {
namespace {

TEST(FailureReason, NamesWhatTheDatabaseSaid) {
  namespace t = sql_texts;
  struct Case {
    std::string_view detail;
    std::string_view reason;
  };
  const Case cases[] = {
      {"no such table: EQUIPETRAB", t::kReasonMissing},
      {"no such column: NMEQUIPE", t::kReasonMissing},
      {"ERROR:  relation \"equipetrab\" does not exist", t::kReasonMissing},
      {"ERROR:  column \"nmequipe\" does not exist", t::kReasonMissing},
      {"database is locked", t::kReasonBusy},
      {"ERROR:  permission denied for table equipetrab", t::kReasonDenied},
      // A lost connection is what the planner can act on, whatever the statement met.
      {"The connection to the database was lost: relation \"x\" does not exist", t::kReasonLost},
      {"server closed the connection unexpectedly", t::kReasonLost},
      {"near \"SELEC\": syntax error", t::kReasonOther},
      {"", t::kReasonOther},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureReason(c.detail), c.reason) << c.detail;
}

TEST(FailureReason, TheLookupTextHasTheReasonAndNoneOfTheDatabasesWords) {
  const std::string text = LookupFailureText("database is locked");
  EXPECT_EQ(text,
            "Não foi possível consultar o banco de dados geral: o banco está ocupado por outra "
            "gravação. Tente de novo; se o erro continuar, avise o suporte do sistema.");
}

}  // namespace
}  // namespace platform
