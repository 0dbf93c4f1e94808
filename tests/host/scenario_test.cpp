/*
 * Checks how scenario text turns into tokens and then commands, without carrying any of them out.
 * The Tokenize cases compare whole token lists, including the flag that tells quoted text from
 * bare words. The ParseScenario cases look at verbs, line numbers and the split of an expectation
 * into subject and value, and want bad input refused with a ScenarioError holding its line. The
 * last test takes its cases from the command table itself, so a new row is covered without a
 * change here.
 */
#include "host/scenario.h"
#include "host/scenario_commands.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(ScenarioTokenize, WordsTextsAndSeparators) {
  struct Case {
    const char* line;
    std::vector<Token> want;
  };
  // One quoted part marks the whole token: pictures.13="99.99.99;0;_" starts bare, yet comes out
  // as a single token with the flag true and the quotes gone.
  const Case cases[] = {
      {"key Ctrl+Delete", {{"key"}, {"Ctrl+Delete"}}},
      {R"(type "a \"b\" \\c")", {{"type"}, {R"(a "b" \c)", true}}},
      {R"(expect message "one\ntwo")", {{"expect"}, {"message"}, {"one\ntwo", true}}},
      {"expect cdsData.MES = \"03\"  # comment",
       {{"expect"}, {"cdsData.MES"}, {"="}, {"03", true}}},
      {R"(config pictures.13="99.99.99;0;_")", {{"config"}, {"pictures.13=99.99.99;0;_", true}}},
      {"expect calls GetDataAtual, GetDiasUteis",
       {{"expect"}, {"calls"}, {"GetDataAtual"}, {"GetDiasUteis"}}},
      {R"(type "")", {{"type"}, {"", true}}},
      {R"(type "#not a comment")", {{"type"}, {"#not a comment", true}}},
      {"   # only a comment", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tokenize(c.line, 1), c.want) << c.line;
  }
}

TEST(ScenarioTokenize, BadTextsNameTheLine) {
  // In turn: a text never closed, an escape that is not accepted, and a line ending right after a
  // backslash.
  for (const char* line : {R"(type "open)", R"(type "a\t")", R"(type "a\)"}) {
    try {
      Tokenize(line, 7);
      ADD_FAILURE() << line;
    } catch (const ScenarioError& e) {
      EXPECT_EQ(e.line(), 7);
    }
  }
}

TEST(ScenarioParse, CommandsAndExpectations) {
  const auto cmds = ParseScenario(
      "service today=2024-03-15\n"
      "\n"
      "open\n"
      "expect global boIdCriado = true\n"
      "expect no message\n"
      "expect error \"falhou\"\n"
      "expect edtCdEquip.Text = \"\"\n");
  ASSERT_EQ(cmds.size(), 6u);
  EXPECT_EQ(cmds[0].line, 1);
  EXPECT_EQ(cmds[1].verb, "open");
  EXPECT_EQ(cmds[1].line, 3);
  EXPECT_EQ(cmds[2].subject, (std::vector<Token>{{"global"}, {"boIdCriado"}}));
  EXPECT_TRUE(cmds[2].has_value);
  EXPECT_EQ(cmds[2].value, (Token{"true"}));
  EXPECT_FALSE(cmds[3].has_value);
  EXPECT_EQ(cmds[4].subject, (std::vector<Token>{{"error"}, {"falhou", true}}));
  // An empty quoted text is a value, whereas nothing after the = is refused.
  EXPECT_EQ(cmds[5].value, (Token{"", true}));
}

TEST(ScenarioParse, MalformedLinesAreRefusedWithTheirNumber) {
  struct Case {
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"open\nopn\n", 2},
      {"load extra\n", 1},
      {"pick cbbMes\n", 1},
      {"expect cdsData.MES\n", 1},
      {"\n\nexpect cdsData.MES =\n", 3},
      {"expect a = b c\n", 1},
      {"\"open\"\n", 1},
  };
  for (const Case& c : cases) {
    try {
      ParseScenario(c.text);
      ADD_FAILURE() << c.text;
    } catch (const ScenarioError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
    }
  }
}

TEST(ScenarioParse, EveryCommandOfTheTableTakesExactlyItsShape) {
  // The parser reads the same table the runner carries lines out by: each verb parses
  // with its fewest arguments and is refused with one too few or one too many.
  for (const CommandRow& row : ScenarioCommands()) {
    if (row.expectation) continue;
    SCOPED_TRACE(std::string(row.verb));
    std::string line(row.verb);
    for (int i = 0; i < row.min_args; ++i) line += " a";
    const std::vector<Command> cmds = ParseScenario(line + "\n");
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].verb, row.verb);
    // Compares addresses, so the lookup must return the table's own row and no two of these rows
    // may share a verb.
    EXPECT_EQ(FindScenarioCommand(row.verb), &row);
    if (row.min_args > 0) {
      EXPECT_THROW(ParseScenario(std::string(row.verb) + "\n"), ScenarioError);
    }
    // A negative max_args means no upper limit. With min_args 1 and max_args 2, "a a" must parse
    // and "a a a" must throw.
    if (row.max_args >= 0) {
      std::string most = line;
      for (int i = row.min_args; i < row.max_args; ++i) most += " a";
      EXPECT_EQ(ParseScenario(most + "\n").size(), 1u);
      EXPECT_THROW(ParseScenario(most + std::string(" a") + "\n"), ScenarioError);
    }
  }
  EXPECT_EQ(FindScenarioCommand("opn"), nullptr);
}

}  // namespace
}  // namespace host
