/*
 * Checks the filter expressions of a client dataset and its Locate search. A filter passes two
 * stages: SetFilter parses the text and reports syntax faults with their position, and switching
 * filtering on, or opening with it on, resolves the field names and converts the literals.
 * CountWith runs both stages and returns how many rows pass. Most expected counts rest on small
 * changes to the plan packet or on a list of March days, and the date and number literals follow
 * the current format settings.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/core/exceptions.h"
#include "platform/core/utf8.h"
#include "platform/data/dataset.h"

namespace platform {
namespace {

using namespace testing_data;

// Twelve rows: eleven at midnight and the last at 10:30. Its value is a count of days plus a
// fraction of a day, here 0.4375.
DataPacket WorkingDays() {
  DataPacket p{{{"DTDATA", FieldType::DateTime, 0}}, {}};
  for (int d : {1, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15}) p.rows.push_back({Variant(Day(2024, 3, d))});
  // One row carrying a time of day.
  p.rows.push_back({Variant(TDateTime(Day(2024, 3, 18).Value + EncodeTime(10, 30, 0, 0).Value))});
  return p;
}

int CountWith(TClientDataSet& cds, const std::string& filter) {
  // Filtering is off while the text changes, so a bad field or literal shows up at
  // SetFiltered(true). After a successful call the filter stays on and the view holds just the
  // matching rows.
  cds.SetFiltered(false);
  cds.SetFilter(filter);
  cds.SetFiltered(true);
  return cds.RecordCount();
}

TEST(Filter, PlaceholderAndRealRows) {
  TClientDataSet cds(nullptr);
  DataPacket p = PlanPacket();
  // The process codes become VAZIO, P1, P2, null and, on a copy of the P1 row added below, vazio.
  p.rows[3][2] = Variant();  // a row without process code is still a real row
  p.rows.push_back(p.rows[1]);
  p.rows.back()[2] = Variant("vazio");  // compared case-sensitively
  cds.SetData(Variant(p));
  EXPECT_EQ(CountWith(cds, "CDPROCESSO ='VAZIO'"), 1);
  // Also shows that switching the filter on puts the cursor on a matching row: 40 is the
  // placeholder's value.
  EXPECT_EQ(cds.FieldByName("VRPERCTEMPOEST")->AsInteger(), 40);
  // The row with a null code counts as different from the text, so it passes. SQL would leave it
  // out; here only the placeholder is removed from the five rows.
  EXPECT_EQ(CountWith(cds, "CDPROCESSO <>'VAZIO'"), 4);
  EXPECT_EQ(CountWith(cds, "NOT CDPROCESSO = 'VAZIO'"), 4);
  EXPECT_EQ(CountWith(cds, "CDPROCESSO IS NULL"), 1);
  // Keywords and field names are accepted in lower case, and a field name may stand in square
  // brackets.
  EXPECT_EQ(CountWith(cds, "cdprocesso = 'P1' or [CDPROCESSO] = 'P2'"), 2);
  // P1 and its copy have 30 and P2 has 20.4; the null row passes the first condition but its 9.5
  // fails the second.
  EXPECT_EQ(CountWith(cds, "CDPROCESSO <> 'VAZIO' AND VRPERCTEMPOEST > 20"), 3);
  // The bracket removes P1 and the placeholder, leaving P2, the null row and vazio. Of these, 20.4
  // and 30 reach the limit while 9.5 does not. The limit is quoted text, read as a number with a
  // decimal comma.
  EXPECT_EQ(CountWith(cds,
                      "NOT (CDPROCESSO = 'P1' OR CDPROCESSO = 'VAZIO') AND "
                      "VRPERCTEMPOEST >= '20,4'"),
            2);
  EXPECT_EQ(CountWith(cds, "VRPERCTEMPOEST < 10"), 1);
  EXPECT_EQ(CountWith(cds, "NMPROCESSO = 'Inspeção'"), 1);
  EXPECT_EQ(CountWith(cds, "  "), 5);  // blank: every row
  cds.SetFiltered(false);
  EXPECT_EQ(cds.RecordCount(), 5);
}

TEST(Filter, DateLiteralsReadUnderTheLocale) {
  ScopedFormat br(TFormatSettings::BrazilianPortuguese());
  TClientDataSet cds(nullptr);
  cds.SetData(Variant(WorkingDays()));
  EXPECT_EQ(CountWith(cds, "DTDATA = '15/03/2024'"), 1);
  EXPECT_EQ(cds.FieldByName("DTDATA")->AsDateTime(), Day(2024, 3, 15));
  EXPECT_EQ(CountWith(cds, "DTDATA = '16/03/2024'"), 0);  // a Saturday
  // A literal without a time means midnight, and equality compares the time as well, so 10:30 on
  // that day does not match.
  EXPECT_EQ(CountWith(cds, "DTDATA = '18/03/2024'"), 0);  // the row carries a time of day
  EXPECT_EQ(CountWith(cds, "DTDATA = '18/03/2024 10:30:00'"), 1);
  // The 11th is included and the 15th is not, which leaves the 11th, 12th, 13th and 14th.
  EXPECT_EQ(CountWith(cds, "DTDATA >= '11/03/2024' AND DTDATA < '15/03/2024'"), 4);
  {
    // Swaps the order of day and month for this block. The same date now has to be written month
    // first, and 15/03/2024 fails because there is no month 15.
    ScopedFormat us(TFormatSettings::UsEnglish());
    EXPECT_EQ(CountWith(cds, "DTDATA = '03/15/2024'"), 1);
    EXPECT_THROW(CountWith(cds, "DTDATA = '15/03/2024'"), EDatabaseError);
  }
}

TEST(Filter, MalformedExpressionsNameTheFault) {
  const struct {
    const char* text;
    const char* fault;
  } cases[] = {
      {"CDPROCESSO = 'VAZIO", "unterminated text"},
      {"CDPROCESSO 'VAZIO'", "expected a comparison operator"},
      {"CDPROCESSO =", "expected a value"},
      {"(CDPROCESSO = 'A'", "expected ')'"},
      {"CDPROCESSO = 'A' AND", "expected a field name"},
      {"CDPROCESSO = 'A' 'B'", "unexpected text"},
      {"= 'A'", "expected a field name"},
      {"CDPROCESSO = VAZIO", "expected a quoted text or a number"},
      {"[CDPROCESSO = 'A'", "missing ']'"},
      {"CDPROCESSO IS 'A'", "expected NULL"},
  };
  TClientDataSet cds(nullptr);
  cds.SetData(Variant(PlanPacket()));
  // A working filter that leaves one row, P1, is active first, so the loop can tell whether a
  // refused text has disturbed it.
  cds.SetFilter("CDPROCESSO = 'P1'");
  cds.SetFiltered(true);
  for (const auto& c : cases) {
    try {
      cds.SetFilter(c.text);
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const EDatabaseError& e) {
      // The message must name the kind of fault, and the next check wants it to mention a position
      // as well.
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("position"), std::string::npos) << e.what();
    }
    // Nothing changed.
    EXPECT_EQ(cds.Filter(), "CDPROCESSO = 'P1'");
    // Still one row: the earlier filter is not just kept as text but remains in force.
    EXPECT_EQ(cds.RecordCount(), 1);
  }
}

TEST(Filter, LongMalformedExpressionIsQuotedWithWholeCharacters) {
  TClientDataSet cds(nullptr);
  cds.SetData(Variant(PlanPacket()));
  // 199 ASCII characters, then "ç" straddling the 200th byte.
  const std::string text = "NMPROCESSO = '" + std::string(185, 'a') + "ção";
  try {
    cds.SetFilter(text);
    ADD_FAILURE() << "accepted";
  } catch (const EDatabaseError& e) {
    // A message cut after 200 bytes would hold only the first half of the ç and no longer be valid
    // UTF-8, so a cut has to fall between characters.
    EXPECT_TRUE(IsValidUtf8(e.what())) << e.what();
  }
}

TEST(Filter, BindingFaultsLeaveTheFilterOff) {
  ScopedFormat br(TFormatSettings::BrazilianPortuguese());
  TClientDataSet cds(nullptr);
  cds.SetData(Variant(PlanPacket()));
  // One fault for each binding check: an unknown field, a decimal point where this locale wants a
  // comma, and text that is no date.
  for (const char* bad : {"NOPE = 'A'", "VRPERCTEMPOEST = '1.5'", "DTPLAMESEQUIPE = 'março'"}) {
    cds.SetFilter(bad);  // parses; the fields are only checked when filtering
    try {
      cds.SetFiltered(true);
      ADD_FAILURE() << bad;
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("Filter expression"), std::string::npos);
    }
    EXPECT_FALSE(cds.Filtered());
    EXPECT_EQ(cds.RecordCount(), 4);
  }
  // A dataset opened with a bad filter stays closed.
  TClientDataSet other(nullptr);
  // While the dataset is closed there are no columns to check against, so both calls are accepted
  // and the fault appears when SetData tries to open it.
  other.SetFilter("NOPE = 'A'");
  other.SetFiltered(true);
  EXPECT_THROW(other.SetData(Variant(PlanPacket())), EDatabaseError);
  EXPECT_FALSE(other.Active());
}

TEST(Filter, FilteredViewFollowsEdits) {
  TClientDataSet cds(nullptr);
  cds.SetData(Variant(PlanPacket()));
  cds.SetFilter("CDPROCESSO <> 'VAZIO'");
  cds.SetFiltered(true);
  ASSERT_EQ(cds.RecordCount(), 3);
  EXPECT_EQ(cds.RecNo(), 1);
  EXPECT_EQ(cds.FieldByName("CDPROCESSO")->AsString(), "P1");
  cds.Edit();
  cds.FieldByName("CDPROCESSO")->SetAsString("VAZIO");
  cds.Post();  // no longer passes: leaves the view
  EXPECT_EQ(cds.RecordCount(), 2);
  // With the edited row gone from the view, the cursor rests on the row that followed it.
  EXPECT_EQ(cds.FieldByName("CDPROCESSO")->AsString(), "P2");
  cds.Append();
  cds.FieldByName("CDPROCESSO")->SetAsString("P5");
  cds.Post();
  EXPECT_EQ(cds.RecordCount(), 3);
  // The new row passes the filter, so it stays in the view as its third and last row, after P2 and
  // P3.
  EXPECT_EQ(cds.RecNo(), 3);
  EXPECT_TRUE(cds.Locate("CDPROCESSO", Variant("P2")));
  cds.Delete();
  EXPECT_EQ(cds.RecordCount(), 2);
  EXPECT_FALSE(cds.Locate("CDPROCESSO", Variant("VAZIO")));  // filtered out
  cds.SetFiltered(false);
  // The first row, the edited one that now also reads VAZIO, P3 and P5 remain. P2 is the one
  // deleted.
  EXPECT_EQ(cds.RecordCount(), 4);
  // One edit, one insert and one delete were logged; switching the filter adds nothing to the
  // count.
  EXPECT_EQ(cds.ChangeCount(), 3);
}

TEST(Locate, ByOneOrSeveralFieldsWithOptions) {
  ScopedFormat br(TFormatSettings::BrazilianPortuguese());
  TClientDataSet cds(nullptr);
  cds.SetData(Variant(PlanPacket()));
  EXPECT_TRUE(cds.Locate("CDPROCESSO", Variant("P2")));
  EXPECT_EQ(cds.RecNo(), 3);
  EXPECT_FALSE(cds.Locate("CDPROCESSO", Variant("p2")));
  EXPECT_TRUE(cds.Locate("CDPROCESSO", Variant("p3"), loCaseInsensitive));
  EXPECT_EQ(cds.RecNo(), 4);
  // With this option the value only has to match the start of the field, so Pin finds Pintura in
  // row 3.
  EXPECT_TRUE(cds.Locate("NMPROCESSO", Variant("Pin"), loPartialKey));
  EXPECT_EQ(cds.RecNo(), 3);
  // Ignoring case also works for accented letters: Ç and Ã match their lower case forms. The same
  // search without the option fails below.
  EXPECT_TRUE(cds.Locate("NMPROCESSO", Variant("INSPEÇÃO"), loCaseInsensitive));
  EXPECT_EQ(cds.RecNo(), 4);
  EXPECT_FALSE(cds.Locate("NMPROCESSO", Variant("INSPEÇÃO")));
  // Several fields are separated by semicolons and take an array with one value for each. All must
  // match: every row has OP1, but only row 2 has 30, and the integer matches the float column.
  EXPECT_TRUE(cds.Locate("CDOPERADOR;VRPERCTEMPOEST",
                         Variant(std::vector<Variant>{Variant("OP1"), Variant(int64_t{30})})));
  EXPECT_EQ(cds.RecNo(), 2);
  EXPECT_TRUE(cds.Locate("VRPERCTEMPOEST", Variant("9,5")));  // text read by the field's type
  EXPECT_EQ(cds.RecNo(), 4);
  EXPECT_TRUE(cds.Locate("CDARVPROCESS", Variant()));  // null finds the placeholder row
  EXPECT_EQ(cds.RecNo(), 1);
  // Every row holds this date, so only the success is checked and not the row.
  EXPECT_TRUE(cds.Locate("DTPLAMESEQUIPE", Variant(Day(2024, 3, 1))));
  EXPECT_THROW(cds.Locate("NOPE", Variant("x")), EDatabaseError);
  // Two fields but a single value: the counts must agree, or the call throws and does not merely
  // return false.
  EXPECT_THROW(cds.Locate("CDOPERADOR;CDPROCESSO", Variant("x")), EDatabaseError);
}

}  // namespace
}  // namespace platform
