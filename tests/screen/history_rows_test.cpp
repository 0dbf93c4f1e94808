// The plan history as the planner reads it: every page read to the end and no further
// than the bound, the moment in the locale's formats, and the view's rows and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "protocol/result_columns.h"
#include "screen/history_rows.h"

namespace screen {
namespace {

using platform::DataPacket;
using platform::Variant;

// A page as the service answers it: rows numbered `from` down, `count` of them.
DataPacket Page(int64_t from, size_t count) {
  DataPacket p;
  p.fields = protocol::ResultFields(protocol::kHistPlanEquipColumns);
  for (size_t i = 0; i < count; ++i) {
    const int64_t n = from - static_cast<int64_t>(i);
    p.rows.push_back({Variant(n), Variant("2024-03-15 10:00:00-03:00"), Variant("local"),
                      Variant("127.0.0.1"), Variant("change"), Variant("OP1"), Variant("Ana"),
                      Variant("P111"), Variant("010101"), Variant("Corte"),
                      Variant(static_cast<double>(n)), Variant(static_cast<double>(n + 1))});
  }
  return p;
}

// A history of `total` rows numbered total..1, served by pages after a number.
struct Served {
  int64_t total;
  std::vector<std::string> asked;  // the `after` of every page asked for
  DataPacket operator()(const std::string& after) {
    asked.push_back(after);
    const int64_t below = after.empty() ? total + 1 : std::stoll(after);
    const int64_t left = below - 1;
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, protocol::kHistoryPageRows));
    return Page(left, n);
  }
};

TEST(PlanHistoryReading, ReadsEveryPageOnceUntilAShortOne) {
  struct Case {
    int64_t total;
    size_t max_pages;
    std::vector<std::string> asked;
    size_t entries;
    bool complete;
  };
  const std::vector<Case> cases = {
      {0, kMaxHistoryPages, {""}, 0, true},
      {450, kMaxHistoryPages, {"", "251", "51"}, 450, true},
      // A last page of exactly a page's rows: one more, empty, tells it was the last.
      {400, kMaxHistoryPages, {"", "201", "1"}, 400, true},
      // The bound stops the reading after its last full page.
      {450, 2, {"", "251"}, 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << " rows, " << c.max_pages << " pages");
    Served served{c.total, {}};
    const History h =
        ReadHistory([&](const std::string& after) { return served(after); }, c.max_pages);
    EXPECT_EQ(served.asked, c.asked);
    ASSERT_EQ(h.entries.size(), c.entries);
    EXPECT_EQ(h.complete, c.complete);
    // Newest first, none twice: the percentages carry the numbers.
    for (size_t i = 0; i < h.entries.size(); ++i) {
      EXPECT_EQ(*h.entries[i].before, static_cast<double>(c.total - static_cast<int64_t>(i)));
    }
  }
}

TEST(PlanHistoryReading, AnAnswerWithoutAColumnIsSaid) {
  DataPacket p = Page(3, 1);
  p.fields.erase(p.fields.begin() + 4);  // TPALTERACAO
  for (platform::Row& r : p.rows) r.erase(r.begin() + 4);
  try {
    ReadHistory([&](const std::string&) { return p; });
    FAIL() << "read";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "A resposta do serviço de planejamento não tem a coluna TPALTERACAO. Avise o "
              "suporte do sistema.");
  }
}

TEST(PlanHistoryMoment, LocaleDateAndTimeWithTheServicesOffset) {
  const auto br = platform::TFormatSettings::BrazilianPortuguese();
  const auto us = platform::TFormatSettings::UsEnglish();
  EXPECT_EQ(HistoryMomentText("2024-03-15 14:05:09-03:00", br), "15/03/2024 14:05:09 -03:00");
  EXPECT_EQ(HistoryMomentText("2024-02-29 00:00:00+05:30", us), "02/29/2024 00:00:00 +05:30");
  // Written by another system in another form: shown as stored, never a wrong date.
  for (const char* odd :
       {"", "ontem", "2024-03-15 14:05:09", "2024-02-30 10:00:00-03:00",
        "2024-13-01 10:00:00-03:00", "2024-03-15 24:00:00-03:00", "2024-03-15T14:05:09-03:00",
        "2024-03-1a 14:05:09-03:00", "2024-03-15 14:05:09-03:00 "}) {
    EXPECT_EQ(HistoryMomentText(odd, br), odd);
  }
}

HistoryEntry Entry(const char* change, std::optional<double> before, std::optional<double> after) {
  return {"2024-03-15 14:05:09-03:00",
          "ana",
          change,
          "OP1",
          "Ana",
          "P111",
          "010101",
          "Corte",
          before,
          after};
}

std::string Joined(const std::vector<std::string>& cells) {
  std::string out;
  for (const std::string& c : cells) out += (out.empty() ? "" : " | ") + c;
  return out;
}

TEST(PlanHistoryView, RowsOfTheOperatorAndOfTheTeam) {
  const auto br = platform::TFormatSettings::BrazilianPortuguese();
  const auto show = [](const std::string& c) { return c.substr(0, 2) + "." + c.substr(2); };
  HistoryEntry nameless = Entry("insert", std::nullopt, 20.5);
  nameless.operator_name.clear();  // written before the operator had a name
  const std::vector<HistoryEntry> entries = {Entry("delete", 20.5, std::nullopt),
                                             Entry("change", 60, 20.5), nameless};

  const platform::TableRequest one = HistoryTable("Ana", "Março/2024", entries, false, show, br);
  EXPECT_EQ(one.title, "Histórico de alterações - Ana - Março/2024");
  EXPECT_EQ(one.empty_message, "Nenhuma alteração no planejamento de Ana em Março/2024.");
  EXPECT_EQ(Joined(one.columns),
            "Quando | Quem | Alteração | Processo | Nome | Antes (%) | "
            "Depois (%)");
  ASSERT_EQ(one.rows.size(), 3u);
  EXPECT_EQ(Joined(one.rows[0]),
            "15/03/2024 14:05:09 -03:00 | ana | exclusão | 01.0101 | Corte | "
            "20,5 | ");
  EXPECT_EQ(Joined(one.rows[1]),
            "15/03/2024 14:05:09 -03:00 | ana | alteração | 01.0101 | Corte "
            "| 60 | 20,5");

  const platform::TableRequest team =
      HistoryTable("0000000012 - Montagem", "Março/2024", entries, true, show, br);
  EXPECT_EQ(team.title, "Histórico de alterações - equipe 0000000012 - Montagem - Março/2024");
  EXPECT_EQ(Joined(team.columns),
            "Quando | Quem | Alteração | Operador | Processo | Nome | "
            "Antes (%) | Depois (%)");
  EXPECT_EQ(Joined(team.rows[0]),
            "15/03/2024 14:05:09 -03:00 | ana | exclusão | Ana | 01.0101 | "
            "Corte | 20,5 | ");
  EXPECT_EQ(Joined(team.rows[2]),
            "15/03/2024 14:05:09 -03:00 | ana | inclusão | OP1 | 01.0101 | "
            "Corte |  | 20,5");

  const platform::TableRequest none =
      HistoryTable("0000000012 - Montagem", "Março/2024", {}, true, show, br);
  EXPECT_TRUE(none.rows.empty());
  EXPECT_EQ(none.empty_message,
            "Nenhuma alteração no planejamento da equipe 0000000012 - Montagem em Março/2024.");
}

}  // namespace
}  // namespace screen
