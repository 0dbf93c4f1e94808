// The operator plan grid as the screen draws and filters it: what each kind of row's
// process cell shows on the headless canvas (text, position, clipping, fill), which
// characters the percentage cell takes under the user's decimal separator, and the
// hours fields the screen formats.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/format.h"
#include "platform/core/packet.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/graphics.h"
#include "tests/screen/screen_fixture.h"

namespace screentest {
namespace {

using platform::CanvasOp;
using platform::FieldType;
using platform::TRect;
using platform::Variant;

struct PlanRow {
  Variant tree_code;  // CDARVPROCESS
  const char* process;
  Variant name;  // NMPROCESSO
  Variant percent;
};

platform::DataPacket PlanPacket(const std::vector<PlanRow>& rows) {
  platform::DataPacket packet;
  packet.fields = {
      {"CDARVPROCESS", FieldType::String, 20},   {"CDOPERADOR", FieldType::String, 12},
      {"CDPROCESSO", FieldType::String, 10},     {"NMPROCESSO", FieldType::String, 100},
      {"VRPERCTEMPOEST", FieldType::Float, 0},   {"CDEQUIPETRAB", FieldType::String, 10},
      {"DTPLAMESEQUIPE", FieldType::DateTime, 0}};
  for (const PlanRow& r : rows) {
    packet.rows.push_back(
        {r.tree_code, "OP1", r.process, r.name, r.percent, "EQ1", platform::TDateTime(45352)});
  }
  return packet;
}

// What a cell finally shows: the text of the last opaque text drawn on it, unless a
// fill covered it afterwards.
std::string ShownText(const std::vector<CanvasOp>& ops, const TRect& cell) {
  std::string shown;
  for (const CanvasOp& op : ops) {
    if (op.rect != cell) continue;
    shown = op.kind == CanvasOp::Kind::TextRect ? op.text : "";
  }
  return shown;
}

// The screen's own text call on a cell: the one after the default text at (2, 2).
std::optional<CanvasOp> ScreenText(const std::vector<CanvasOp>& ops, const TRect& cell) {
  std::optional<CanvasOp> found;
  for (const CanvasOp& op : ops) {
    if (op.rect == cell && op.kind == CanvasOp::Kind::TextRect && op.x == cell.Left + 3 &&
        op.y == cell.Top + 3) {
      found = op;
    }
  }
  return found;
}

class PlanGrid : public ScreenHost {
 protected:
  PlanGrid() : screen_(Create()) {}

  void Load(const std::vector<PlanRow>& rows) {
    screen_.cdsPlanOper->SetData(Variant(PlanPacket(rows)));
  }
  const std::vector<CanvasOp>& Paint() {
    backend_.ClearCanvas(*screen_.dbgPlanOper);
    screen_.dbgPlanOper->Paint();
    return backend_.CanvasOps(*screen_.dbgPlanOper);
  }
  TRect Cell(int column, int row) const { return screen_.dbgPlanOper->CellRect(column, row); }
  int ProcessCol() const { return screen_.dbgPlanOper->Columns().IndexOfField("CDARVPROCESS"); }
  int PercentCol() const { return screen_.dbgPlanOper->Columns().IndexOfField("VRPERCTEMPOEST"); }

  screen::TfrmPlanejEquip& screen_;
};

TEST_F(PlanGrid, ProcessCellShowsTheNameOrNothingByKindOfRow) {
  Load({
      {"010203", "P1", "Montagem", 30.0},
      {Variant(), "P2", "Sem código", 10.0},
      {"020304", "P3", Variant(), 10.0},
      {"", "VAZIO", "Tempo disponível para planejamento", 50.0},
      {Variant(), "VAZIO", "Tempo disponível para planejamento", 50.0},
      {"", "VAZIO", Variant(), 50.0},
  });
  const struct {
    int row;
    const char* shows;
    bool filled;      // the screen cleared the cell before drawing
    bool drawn_text;  // the screen drew a text of its own
  } cases[] = {
      {1, "Montagem", true, true},
      {2, "", false, true},  // null tree code of a real row: nothing, not even a fill
      {3, "", true, false},  // no name: the default tree code is covered, nothing drawn
      {4, "Tempo disponível para planejamento", true, true},
      {5, "Tempo disponível para planejamento", true, true},
      {6, "", true, false},
  };
  const std::vector<CanvasOp>& ops = Paint();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const TRect cell = Cell(ProcessCol(), c.row);
    EXPECT_EQ(ShownText(ops, cell), c.shows);
    int fills = 0;
    for (const CanvasOp& op : ops) fills += op.rect == cell && op.kind == CanvasOp::Kind::FillRect;
    EXPECT_EQ(fills, c.filled ? 2 : 1);  // the default drawing fills once
    const std::optional<CanvasOp> own = ScreenText(ops, cell);
    ASSERT_EQ(own.has_value(), c.drawn_text);
    if (own) {
      EXPECT_EQ(own->text, c.shows);
    }
  }
}

TEST_F(PlanGrid, OwnTextIsClippedToTheCellAtThreePixelsOnTheCellsBackground) {
  Load({{"010203", "P1", "Montagem", 30.0}, {"020304", "P2", "Pintura", 20.0}});
  screen_.dbgPlanOper->SetSelectedIndex(ProcessCol());
  const std::vector<CanvasOp>& ops = Paint();
  // Row 1 holds the selected cell (the grid always shows its selection).
  for (int row : {1, 2}) {
    SCOPED_TRACE(row);
    const TRect cell = Cell(ProcessCol(), row);
    const std::optional<CanvasOp> own = ScreenText(ops, cell);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->rect, cell);
    // The background the grid chose for the cell: the highlight on the selected one.
    std::optional<platform::TColor> background;
    for (const CanvasOp& op : ops) {
      if (op.rect == cell && op.kind == CanvasOp::Kind::FillRect && !background) {
        background = op.brush.Color;
      }
    }
    ASSERT_TRUE(background);
    if (row == 1) {
      EXPECT_EQ(*background, platform::clHighlight);
    } else {
      EXPECT_NE(*background, platform::clHighlight);
    }
    EXPECT_EQ(own->brush.Color, *background);
    EXPECT_EQ(own->font.Color, row == 1 ? platform::clHighlightText : platform::clWindowText);
  }
  // The percentage column keeps the default drawing alone.
  for (int row : {1, 2}) {
    int count = 0;
    for (const CanvasOp& op : ops) count += op.rect == Cell(PercentCol(), row);
    EXPECT_EQ(count, 2);
  }
}

TEST_F(PlanGrid, SelectedCellWithItsEditorShowsTheFormattedTreeCodeWhileBrowsing) {
  Load({{"010203", "P1", "Montagem", 30.0}, {"020304", "P2", "Pintura", 20.0}});
  screen_.dbgPlanOper->SetSelectedIndex(ProcessCol());
  screen_.cdsPlanOperCDARVPROCESS->SetReadOnly(false);
  screen_.dbgPlanOper->SetEditorMode(true);
  ASSERT_TRUE(screen_.dbgPlanOper->EditorMode());
  ASSERT_EQ(screen_.cdsPlanOper->State(), platform::dsBrowse);
  const std::vector<CanvasOp>& ops = Paint();
  EXPECT_EQ(ShownText(ops, Cell(ProcessCol(), 1)), "01.02.03");
  EXPECT_EQ(ShownText(ops, Cell(ProcessCol(), 2)), "Pintura");
}

TEST_F(PlanGrid, NewRowShowsNothingUntilItsProcessIsKnown) {
  Load({{"010203", "P1", "Montagem", 30.0}, {"", "VAZIO", "Tempo disponível", 70.0}});
  screen::boHabPlanej = true;
  screen_.dbgPlanOper->SetSelectedIndex(ProcessCol());
  screen_.cdsPlanOper->Append();
  ASSERT_EQ(screen_.cdsPlanOper->State(), platform::dsInsert);
  const int new_row = screen_.cdsPlanOper->RecNo();
  EXPECT_EQ(ShownText(Paint(), Cell(ProcessCol(), new_row)), "");

  screen_.cdsPlanOperCDARVPROCESS->SetReadOnly(false);
  screen_.cdsPlanOperCDPROCESSO->SetAsString("P2");
  screen_.cdsPlanOperNMPROCESSO->SetAsString("Pintura");
  screen_.cdsPlanOperCDARVPROCESS->SetAsString("020304");
  // Its editor open on the selected cell: still the name, the code shows only while
  // the plan is browsing.
  screen_.dbgPlanOper->SetEditorMode(true);
  ASSERT_TRUE(screen_.dbgPlanOper->EditorMode());
  EXPECT_EQ(ShownText(Paint(), Cell(ProcessCol(), new_row)), "Pintura");
  screen_.cdsPlanOper->Cancel();
}

TEST_F(PlanGrid, NullHoursReadAsZero) {
  platform::DataPacket team;
  team.fields = {{"CDPROCESSO", FieldType::String, 10},
                 {"NMPROCESSO", FieldType::String, 100},
                 {"ESTIMADO", FieldType::Float, 0},
                 {"REALIZADO", FieldType::Float, 0}};
  team.rows = {{"P1", "Montagem", Variant(), Variant()}, {"P2", "Pintura", 0.7, 12.75}};
  screen_.cdsPlanEquip->SetData(Variant(team));
  EXPECT_EQ(screen_.cdsPlanEquipESTIMADO->DisplayText(), "00:00:00");
  EXPECT_EQ(screen_.cdsPlanEquipREALIZADO->DisplayText(), "00:00:00");
  screen_.cdsPlanEquip->Next();
  EXPECT_EQ(screen_.cdsPlanEquipESTIMADO->DisplayText(), "00:41:59");
  EXPECT_EQ(screen_.cdsPlanEquipREALIZADO->Text(), "12:45:00");

  // The operator list's handler on a field without a value (loading the list would
  // load a plan, which needs the period).
  std::string text = "unchanged";
  screen_.cdsTempPlanOperHORASGetText(*screen_.cdsTempPlanOperHORAS, text, true);
  EXPECT_EQ(text, "0:00:00");
}

TEST_F(PlanGrid, PercentageKeysFollowTheDecimalSeparatorOfTheLocale) {
  Load({{"010203", "P1", "A", Variant()},
        {"020304", "P2", "B", 40.0},
        {"030405", "P3", "C", 40.5},
        {"040506", "P4", "D", 9999999.0},
        {"050607", "P5", "E", 999999.0}});
  screen_.dbgPlanOper->SetSelectedIndex(PercentCol());
  const auto pt = platform::TFormatSettings::BrazilianPortuguese();
  const auto us = platform::TFormatSettings::UsEnglish();
  const struct {
    int row;  // the cell's text is the row's percentage under the locale
    char32_t key;
    bool pt_accepts;
    bool us_accepts;
  } cases[] = {
      {1, U'5', true, true},   {1, U',', false, false},  // a lone separator is no number
      {1, U'.', false, false}, {2, U',', true, false},  {2, U'.', false, true},
      {3, U',', false, false}, {3, U'.', false, false},  // already a fraction
      {3, U'7', true, true},   {4, U'9', false, false},  // above 9999999
      {4, U',', false, false}, {4, U'.', false, false},  // 9999999 and a separator
      {5, U'9', true, true},   {5, U',', true, false},  {2, U'a', false, false},
      {2, U'-', false, false}, {2, U' ', false, false}, {2, 8, true, true},
      {2, 13, true, true},     {2, 27, true, true},     {2, 9, false, false},
  };
  for (const auto& c : cases) {
    for (bool brazil : {true, false}) {
      SCOPED_TRACE(testing::Message() << "row " << c.row << " key " << static_cast<int>(c.key)
                                      << (brazil ? " pt-BR" : " en-US"));
      platform::SetDefaultFormatSettings(brazil ? pt : us);
      screen_.cdsPlanOper->SetRecNo(c.row);
      char32_t key = c.key;
      screen_.dbgPlanOperKeyPress(*screen_.dbgPlanOper, key);
      EXPECT_EQ(key != 0, brazil ? c.pt_accepts : c.us_accepts);
    }
  }
  platform::SetDefaultFormatSettings(pt);
}

}  // namespace
}  // namespace screentest
