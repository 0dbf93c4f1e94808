// Planned against realized on the team plan page: the mark of a process beyond the
// threshold drawn in colour beside its sign, and the month export carrying the very
// figures the page shows.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/core/format.h"
#include "platform/core/packet.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/graphics.h"
#include "screen/month_export.h"
#include "tests/screen/screen_fixture.h"

namespace screentest {
namespace {

using platform::CanvasOp;
using platform::FieldType;
using platform::Variant;

// One line of the team plan, in hours. The same list feeds the page and the export, which is what
// lets the second test compare the two.
struct Process {
  const char* code;
  const char* name;
  Variant estimated, realized;
};

// Over, under, within, realized with no plan, nothing at all (null hours).
const std::vector<Process> kProcesses = {
    {"P1", "Corte", Variant(10.0), Variant(12.0)},   {"P2", "Solda", Variant(42.0), Variant(1.75)},
    {"P3", "Pintura", Variant(8.925), Variant(9.0)}, {"P4", "Inspeção", Variant(0.0), Variant(0.7)},
    {"P5", "Embalagem", Variant(), Variant()},
};

// Loads the processes into the team plan of a newly created screen, so each test starts with the
// calculated fields filled in.
class TeamComparison : public ScreenHost {
 protected:
  // screen_ is a reference and has to be bound in the initializer list; Create() can be called
  // there because the ScreenHost base is already constructed.
  TeamComparison() : screen_(Create()) {
    // The expected texts use a decimal comma, as in "120,0 %", so the format is set here rather
    // than left to the machine's default.
    platform::SetDefaultFormatSettings(platform::TFormatSettings::BrazilianPortuguese());
    platform::DataPacket team;
    // Difference and percentage are not in the packet, so the values the tests read for them are
    // worked out on the screen's side.
    team.fields = {{"CDPROCESSO", FieldType::String, 10},
                   {"NMPROCESSO", FieldType::String, 100},
                   {"ESTIMADO", FieldType::Float, 0},
                   {"REALIZADO", FieldType::Float, 0}};
    for (const Process& p : kProcesses)
      team.rows.push_back({p.code, p.name, p.estimated, p.realized});
    screen_.cdsPlanEquip->SetData(Variant(team));
    screen_.dtsPadrao->SetDataSet(screen_.cdsPlanEquip);
  }

  // The screen's own text on the cell of `field` in display row `row`, if it drew one.
  const CanvasOp* ScreenText(const std::vector<CanvasOp>& ops, const char* field, int row) const {
    const platform::TRect cell =
        screen_.dbgPadrao->CellRect(screen_.dbgPadrao->Columns().IndexOfField(field), row);
    const CanvasOp* found = nullptr;
    for (const CanvasOp& op : ops) {
      // The screen's text is recognised by its start 3 pixels inside the cell and by covering the
      // full cell rectangle. A later match replaces an earlier one, so the text painted last is
      // returned. The pointer leads into `ops` and is valid only as long as that list is
      // unchanged.
      if (op.rect == cell && op.kind == CanvasOp::Kind::TextRect && op.x == cell.Left + 3) {
        found = &op;
      }
    }
    return found;
  }

  screen::TfrmPlanejEquip& screen_;
};

TEST_F(TeamComparison, AProcessBeyondTheThresholdIsDrawnInColourBesideItsSign) {
  // Drops what was drawn before, so the list holds the operations of this one Paint() only.
  backend_.ClearCanvas(*screen_.dbgPadrao);
  screen_.dbgPadrao->Paint();
  const std::vector<CanvasOp>& ops = backend_.CanvasOps(*screen_.dbgPadrao);
  // Row 1: 12 - 10 hours is +2, and 12 / 10 is 120 %. Row 2: 1.75 - 42 is -40.25, and 1.75 / 42
  // rounds to 4.2 %. Row 3 is 0.8 % over and gets no mark. Row 4 has no estimate to divide by, so
  // a dash replaces the share, yet the mark stays.
  const struct {
    int row;
    const char* difference;
    const char* share;
    std::optional<platform::TColor> colour;  // none: the default drawing alone
  } cases[] = {
      {1, "+02:00:00", "120,0 % ▲", platform::clRed},
      {2, "-40:15:00", "4,2 % ▼", platform::clNavy},
      {3, "+00:04:30", "100,8 %", std::nullopt},
      {4, "+00:41:59", "— ▲", platform::clRed},
      {5, "00:00:00", "—", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    for (const char* field : {"DIFERENCA", "PERCREALIZ"}) {
      const CanvasOp* own = ScreenText(ops, field, c.row);
      // Works both ways: a marked row must have the screen's own text, and an unmarked row must
      // have none.
      ASSERT_EQ(own != nullptr, c.colour.has_value()) << field;
      if (!own) continue;
      EXPECT_EQ(own->font.Color, *c.colour) << field;
      EXPECT_EQ(own->text, std::string(field) == "DIFERENCA" ? c.difference : c.share);
    }
    platform::TDataSet::DisplayRow shown(*screen_.cdsPlanEquip, c.row);
    EXPECT_EQ(screen_.cdsPlanEquipDIFERENCA->DisplayText(), c.difference);
    EXPECT_EQ(screen_.cdsPlanEquipPERCREALIZ->DisplayText(), c.share);
  }
  // The mark is the team plan's: the other views the standard grid shows draw nothing.
  screen_.dtsPadrao->SetDataSet(screen_.cdsPlanOper);
  // cdsPlanOper has neither of the two compared columns, so painting must cope with their absence.
  EXPECT_NO_THROW(screen_.dbgPadrao->Paint());
}

TEST_F(TeamComparison, TheExportCarriesTheFiguresThePageShows) {
  screen::MonthExport data;
  data.team_code = "E1";
  data.month = "Março/2024";
  for (const Process& p : kProcesses) {
    // The export takes plain numbers, so null hours go in as 0.
    data.team_plan.push_back({p.code, p.name, p.estimated.IsNull() ? 0 : p.estimated.AsDouble(),
                              p.realized.IsNull() ? 0 : p.realized.AsDouble()});
  }
  // Copied, because the workbook is a temporary that ends with this statement.
  const platform::sheet::Sheet team = screen::MonthWorkbook(data).sheets[0];
  EXPECT_EQ(std::get<std::string>(team.rows[2][5].value), "Realizado (%)");
  screen_.cdsPlanEquip->First();
  for (size_t i = 0; i < kProcesses.size(); ++i, screen_.cdsPlanEquip->Next()) {
    SCOPED_TRACE(kProcesses[i].code);
    // The first three rows come before the data. Index 3 is sheet row 4, hence D4/C4 in the
    // formula of the first process.
    const auto& row = team.rows[3 + i];
    EXPECT_DOUBLE_EQ(std::get<double>(row[4].value), screen_.cdsPlanEquipDIFERENCA->AsFloat());
    if (screen_.cdsPlanEquipPERCREALIZ->IsNull()) {
      EXPECT_TRUE(std::holds_alternative<std::monostate>(row[5].value));
    } else {
      EXPECT_DOUBLE_EQ(std::get<double>(row[5].value), screen_.cdsPlanEquipPERCREALIZ->AsFloat());
      EXPECT_EQ(row[5].formula,
                "=ROUND(D" + std::to_string(4 + i) + "/C" + std::to_string(4 + i) + "*100,1)");
    }
  }
  // The total row against the page's total line: -37:28:31 h, 38.5 %.
  const auto& total = team.rows[3 + kProcesses.size()];
  EXPECT_EQ(screen_.lblTotalEquip->Caption(),
            "Total da equipe: estimado 60:55:30 · realizado 23:26:59 · diferença -37:28:31 · "
            "38,5 % ▼");
  // In whole seconds, as on the page: the raw sums would give 23.45 - 60.925 = -37.475, while
  // -37:28:31 is about -37.4753. The tolerance is far below one second.
  EXPECT_NEAR(std::get<double>(total[4].value), -(37 + 28 / 60.0 + 31 / 3600.0), 1e-9);
  EXPECT_DOUBLE_EQ(std::get<double>(total[5].value), 38.5);
}

}  // namespace
}  // namespace screentest
