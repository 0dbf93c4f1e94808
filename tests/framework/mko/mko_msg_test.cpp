/*
 * Checks a message table that stores each entry as one "key|text" string and finds the text by
 * key. The tests fill a table, look keys up and compare the text byte for byte, using the full set
 * of a real screen as well as small odd-shaped entries. Lookup is exact, and a missing key raises
 * instead of giving an empty text, so a mistyped key cannot pass unnoticed.
 */
#include "framework/mko/mko_msg.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"

namespace {

using framework::TMessages;

// The planning screen's table, as its design stores it.
const std::vector<std::pair<std::string, std::string>> kScreenTable = {
    {"Excl", "Confirma exclusão?"},
    {"01", "Janeiro"},
    {"02", "Fevereiro"},
    {"03", "Março"},
    {"04", "Abril"},
    {"05", "Maio"},
    {"06", "Junho"},
    {"07", "Julho"},
    {"08", "Agosto"},
    {"09", "Setembro"},
    {"10", "Outubro"},
    {"11", "Novembro"},
    {"12", "Dezembro"},
    {"EQUIP_INF", "Equipe de trabalho deve ser informada"},
    {"EQUIP_N_CAD", "Equipe de trabalho não cadastrado"},
    {"PROCESSO", "Processo"},
    {"N_PROC_CAD", "Não há processos cadastrados"},
    {"PROC_INF", "Processo deve ser informado"},
    {"PROC_N_CAD", "Processo não cadastrado"},
    {"PROC_CAD", "Processo já planejado para o operador neste mês"},
    {"TEMPO_DISP", "Tempo disponível para planejamento"},
    {"PERC_TEMPO_MEN", "A soma do percentual do Tempo Estimado deve ser menor ou igual a cem"},
    {"PERC_INF", "Tempo Estimado deve ser informado"},
    {"PERC_TEMPO_ZERO", "Tempo Estimado deve ser maior que zero"},
};

// Replaces whatever the table held and returns the same object, so the caller keeps ownership. The
// first entry, for example, becomes "Excl|Confirma exclusão?".
TMessages& ScreenTable(TMessages& table) {
  std::vector<std::string> entries;
  for (const auto& [key, text] : kScreenTable) entries.push_back(key + "|" + text);
  table.SetMessages(std::move(entries));
  return table;
}

TEST(TMessagesTest, EveryKeyOfTheScreenTableGivesItsTextExactly) {
  TMessages table(nullptr);
  ScreenTable(table);
  // Must equal the number of rows in kScreenTable; adding a message there means raising this count
  // too.
  ASSERT_EQ(table.Count(), 24);
  for (const auto& [key, text] : kScreenTable) {
    EXPECT_EQ(table.Msg(key), text) << key;
  }
}

// Each key is a near miss: 13 follows the last month, excl differs in case, PROC is only a prefix
// and "PROC_INF " has a trailing blank. None may match.
TEST(TMessagesTest, MissingKeyRaisesNamingKeyAndTable) {
  TMessages table(nullptr);
  table.SetName("msgPadrao");
  ScreenTable(table);
  for (const std::string key : {"13", "excl", "", "PROC", "PROC_INF "}) {
    try {
      table.Msg(key);
      ADD_FAILURE() << "no error for \"" << key << "\"";
    } catch (const platform::Exception& e) {
      // The quotes around the key make an empty key or a trailing blank visible in the message.
      EXPECT_NE(e.Message().find("\"" + key + "\""), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find("msgPadrao"), std::string::npos) << e.Message();
      EXPECT_FALSE(e.Shown());
    }
    EXPECT_FALSE(table.HasKey(key));
  }
}

// An entry without a bar is a key with empty text, the same as one ending in a bar. An empty key
// can be found here because an entry defines it; without such an entry it raises.
TEST(TMessagesTest, EntryShapes) {
  TMessages table(nullptr);
  table.SetMessages({"A|um|dois", "B", "C|", "A|repetida", "|sem chave", "D| com blanks "});
  EXPECT_EQ(table.Msg("A"), "um|dois");  // only the first bar separates; first entry wins
  EXPECT_EQ(table.Msg("B"), "");
  EXPECT_EQ(table.Msg("C"), "");
  EXPECT_EQ(table.Msg(""), "sem chave");
  EXPECT_EQ(table.Msg("D"), " com blanks ");  // stored text comes back untouched
}

// Each change follows a successful lookup, so anything Msg might have remembered would be out of
// date. Both SetMessages and Add have to take effect.
TEST(TMessagesTest, ChangesAfterALookupAreSeen) {
  TMessages table(nullptr);
  table.SetMessages({"X|antes"});
  EXPECT_EQ(table.Msg("X"), "antes");
  table.SetMessages({"X|depois"});
  EXPECT_EQ(table.Msg("X"), "depois");
  table.Add("Y|nova");
  EXPECT_EQ(table.Msg("Y"), "nova");
  EXPECT_TRUE(table.HasKey("Y"));
}

}  // namespace
