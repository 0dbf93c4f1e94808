// The month commands as data: which lines the copy takes and what it leaves out, the
// change packet of one operator, and the export's sheets (values, formulas, chart), the
// workbook saved from names that XML cannot hold as they are.
#include <gtest/gtest.h>

#include "planning/planning_date.h"
#include "platform/core/exceptions.h"
#include "screen/command_texts.h"
#include "screen/month_copy.h"
#include "screen/month_export.h"
#include "tests/support/xlsx_package.h"

namespace screen {
namespace {

using platform::DataPacket;
using platform::FieldType;
using platform::Variant;
using platform::sheet::Cell;
using platform::sheet::Style;

// Values in a row are matched to these fields by position, so Line and Nobody must keep this order
// and supply all seven. VRPERCTEMPOEST stays last because the first test drops it with pop_back.
DataPacket Matrix(std::vector<platform::Row> rows) {
  DataPacket p;
  p.fields = {{"CDOPERADOR", FieldType::String, 12},   {"NMOPERADOR", FieldType::String, 40},
              {"HORAS", FieldType::Float, 0},          {"CDPROCESSO", FieldType::String, 10},
              {"CDARVPROCESS", FieldType::String, 20}, {"NMPROCESSO", FieldType::String, 100},
              {"VRPERCTEMPOEST", FieldType::Float, 0}};
  p.rows = std::move(rows);
  return p;
}

// Hours are fixed at 160, and the tree code and process name are derived from the process: "P1"
// gives "01P1" and "Nome P1". Tree codes therefore sort in the same order as the processes.
platform::Row Line(const char* op, const char* name, const char* process, double percent) {
  return {Variant(op),
          Variant(name),
          Variant(160.0),
          Variant(process),
          Variant(std::string("01") + process),
          Variant(std::string("Nome ") + process),
          Variant(percent)};
}
// An operator without a plan still has one row, with nulls in the four process columns.
// ReadTeamMatrix turns it into an operator whose lines are empty.
platform::Row Nobody(const char* op, const char* name) {
  return {Variant(op), Variant(name), Variant(160.0), Variant(), Variant(), Variant(), Variant()};
}

TEST(TeamMatrix, GroupsRowsByOperatorInTheirOrder) {
  // O1's row sits between the two of O2, so grouping must go by operator code and not by
  // neighbouring rows. The result keeps the order of first appearance.
  const auto ops = ReadTeamMatrix(
      Matrix({Line("O2", "Ana", "P1", 40), Nobody("O1", "Bia"), Line("O2", "Ana", "P2", 60)}));
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].code, "O2");
  ASSERT_EQ(ops[0].lines.size(), 2u);
  EXPECT_EQ(ops[0].lines[1].process, "P2");
  EXPECT_EQ(ops[0].lines[1].tree_code, "01P2");
  EXPECT_EQ(ops[0].lines[1].percent, 60);
  EXPECT_EQ(ops[1].name, "Bia");
  EXPECT_TRUE(ops[1].lines.empty());
  DataPacket missing = Matrix({});
  // The packet has no rows at all, so the exception has to come from the absent column and not
  // from reading a value.
  missing.fields.pop_back();
  EXPECT_THROW(ReadTeamMatrix(missing), platform::Exception);
}

TEST(MonthCopy, WhoIsCopiedAndWhoIsLeftOutWhy) {
  const auto previous = ReadTeamMatrix(Matrix({
      Line("A", "Ana", "P1", 40), Line("A", "Ana", "OLD", 20),  // one line left out
      Line("B", "Bia", "P1", 50),                               // planned already
      Nobody("C", "Caio"),                                      // nothing last month
      Line("D", "Davi", "OLD", 70),                             // nothing left to copy
      Line("X", "Xavier", "P1", 30),  // no longer in the team: not asked for
  }));
  const auto current = ReadTeamMatrix(Matrix({
      Nobody("A", "Ana"), Line("B", "Bia", "P2", 10), Nobody("C", "Caio"), Nobody("D", "Davi"),
      Nobody("E", "Eva"),  // new in the team
  }));
  // The predicate decides whether a process may still be copied; here it refuses only "OLD". Last
  // month's matrix goes first and the current one second; swapped, Bia would still be skipped but
  // Xavier would be judged as a team member.
  const CopyPlan plan =
      PlanMonthCopy(previous, current, [](const std::string& p) { return p != "OLD"; });
  ASSERT_EQ(plan.copies.size(), 1u);
  EXPECT_EQ(plan.copies[0].code, "A");
  ASSERT_EQ(plan.copies[0].lines.size(), 1u);
  EXPECT_EQ(plan.copies[0].lines[0].process, "P1");
  EXPECT_EQ(plan.LineCount(), 1u);
  // Only Ana's refused line is listed here, because the rest of her plan is copied. Davi loses his
  // single line too, but he is reported once, as a skipped operator.
  ASSERT_EQ(plan.skipped_lines.size(), 1u);
  EXPECT_EQ(plan.skipped_lines[0].operator_name, "Ana");
  EXPECT_EQ(plan.skipped_lines[0].line.process, "OLD");
  // The order is that of the current team. Eva, absent from last month's matrix, gets the same
  // reason as Caio, who was there without lines.
  const std::vector<std::pair<std::string, CopySkip>> want = {
      {"Bia", CopySkip::AlreadyPlanned},
      {"Caio", CopySkip::NothingLastMonth},
      {"Davi", CopySkip::NoDeepestProcess},
      {"Eva", CopySkip::NothingLastMonth},
  };
  ASSERT_EQ(plan.skipped.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(plan.skipped[i].name, want[i].first);
    EXPECT_EQ(plan.skipped[i].reason, want[i].second) << want[i].first;
  }
}

// The left-out text names each operator with its reason and each line with its tree code
// as shown, in the plan's order; nothing left out says nothing.
TEST(MonthCopy, TheLeftOutTextGivesEachOneItsReason) {
  const auto show = [](const std::string& code) { return "[" + code + "]"; };
  EXPECT_EQ(CopyLeftOutText(CopyPlan{}, "Fevereiro/2024", "Março/2024", show), "");

  CopyPlan plan;
  plan.skipped = {{"Bia", CopySkip::AlreadyPlanned},
                  {"Caio", CopySkip::NothingLastMonth},
                  {"Davi", CopySkip::NoDeepestProcess}};
  MatrixLine old;
  old.process = "OLD";
  old.tree_code = "0102";
  old.process_name = "Corte antigo";
  plan.skipped_lines = {{"Ana", old}};
  EXPECT_EQ(CopyLeftOutText(plan, "Fevereiro/2024", "Março/2024", show),
            "\n\nFicam de fora:"
            "\n- Bia: já tem planejamento em Março/2024"
            "\n- Caio: nada planejado em Fevereiro/2024"
            "\n- Davi: nenhum processo de Fevereiro/2024 pertence mais ao último nível da "
            "árvore de processos"
            "\n- Ana, processo [0102] Corte antigo: não pertence mais ao último nível da árvore "
            "de processos");
  plan.skipped.clear();
  EXPECT_NE(CopyLeftOutText(plan, "Fevereiro/2024", "Março/2024", show), "");
}

TEST(MonthCopy, DeltaInsertsEachLineForTheTeamAndMonth) {
  // This order differs from the one in Matrix, and it sets the order of values in each inserted
  // row: index 2 is CDPROCESSO, which the last check relies on.
  const std::vector<platform::FieldDef> fields = {
      {"CDARVPROCESS", FieldType::String, 20},   {"CDOPERADOR", FieldType::String, 12},
      {"CDPROCESSO", FieldType::String, 10},     {"NMPROCESSO", FieldType::String, 100},
      {"VRPERCTEMPOEST", FieldType::Float, 0},   {"CDEQUIPETRAB", FieldType::String, 10},
      {"DTPLAMESEQUIPE", FieldType::DateTime, 0}};
  // Each line is process, tree code, name and percentage. The operator's name and hours have no
  // field in the plan packet, so they don't reach the delta.
  MatrixOperator op{
      "O1", "Ana", 160, {{"P1", "010101", "Corte", 30.5}, {"P2", "010102", "Dobra", 20}}};
  // Any day of March gives March's first day.
  const auto delta = CopyDelta(op, "0000000012", planning::PlanningDate(2024, 3) + 14.5, fields);
  EXPECT_EQ(delta.fields, fields);
  ASSERT_EQ(delta.changes.size(), 2u);
  const platform::Change& c = delta.changes[0];
  EXPECT_EQ(c.op, platform::ChangeOp::Insert);
  EXPECT_TRUE(c.old.empty());
  // The team code and the month come from CopyDelta's arguments, the operator code from op, and
  // the rest from the line. The date passed in is 14.5 days past the first, so both the day and
  // the half day must be dropped.
  const platform::Row want = {Variant("010101"),
                              Variant("O1"),
                              Variant("P1"),
                              Variant("Corte"),
                              Variant(30.5),
                              Variant("0000000012"),
                              Variant(planning::PlanningDate(2024, 3))};
  EXPECT_EQ(c.row, want);
  EXPECT_EQ(delta.changes[1].row[2], Variant("P2"));
}

TEST(MonthCopy, SourceMonthsGoBackToJanuaryOfTheFirstYearNearestFirst) {
  using platform::EncodeDate;
  const std::vector<platform::TDateTime> march = SourceMonths(EncodeDate(2010, 3, 1), 2009);
  ASSERT_EQ(march.size(), 14u);  // February 2010 back to January 2009
  EXPECT_EQ(march.front(), EncodeDate(2010, 2, 1));
  EXPECT_EQ(march[1], EncodeDate(2010, 1, 1));
  EXPECT_EQ(march[2], EncodeDate(2009, 12, 1));  // across the year
  EXPECT_EQ(march.back(), EncodeDate(2009, 1, 1));
  EXPECT_TRUE(SourceMonths(EncodeDate(2009, 1, 1), 2009).empty());
  EXPECT_TRUE(SourceMonths(EncodeDate(2007, 5, 1), 2009).empty());
}

TEST(CommandTexts, ArgumentsAndCounts) {
  EXPECT_EQ(CommandText(texts::kCopyNothing, {"Fevereiro/2024", "Março/2024"}),
            "Nada a copiar de Fevereiro/2024 para Março/2024.");
  // Only a count of 1 takes the singular; zero takes the plural.
  EXPECT_EQ(CountText(1, texts::kLine, texts::kLines), "1 linha");
  EXPECT_EQ(CountText(0, texts::kLine, texts::kLines), "0 linhas");
  EXPECT_EQ(CountText(2, texts::kOperator, texts::kOperators), "2 operadores");
  // An argument not given leaves its place as written.
  EXPECT_EQ(CommandText(texts::kCopyNothing, {"x"}), "Nada a copiar de x para {1}.");
  // An unknown key throws, unlike a missing argument, which leaves the placeholder visible.
  EXPECT_THROW(CommandText("NO_SUCH_KEY"), platform::Exception);
}

// The matrix gives P2 before P1 so that sorting by tree code shows in the result, and
// show_tree_code adds angle brackets so that a heading reveals whether it was applied.
MonthExport Sample() {
  MonthExport d;
  d.team_code = "0000000012";
  d.team_name = "Montagem";
  d.month = "Março/2024";
  d.team_plan = {{"P1", "Corte", 60, 70.5}, {"P2", "Dobra", 40, 10}};
  d.matrix = ReadTeamMatrix(
      Matrix({Line("O1", "Ana", "P2", 12.5), Line("O1", "Ana", "P1", 13.5), Nobody("O2", "Bia")}));
  d.operator_name = "Ana";
  d.operator_hours = 160;
  d.operator_plan = {{"01.01.01", "Corte", 13.5}, {"", "Tempo disponível para planejamento", 74}};
  d.show_tree_code = [](const std::string& c) { return "<" + c + ">"; };
  return d;
}

// std::get throws when the cell holds another type, so a text or empty cell fails the test instead
// of reading as zero.
double Number(const Cell& c) { return std::get<double>(c.value); }
std::string Text(const Cell& c) { return std::get<std::string>(c.value); }

TEST(MonthExport, TeamSheetSumsAndChartsTheTeamPlan) {
  const auto book = MonthWorkbook(Sample());
  ASSERT_EQ(book.sheets.size(), 4u);
  const auto& team = book.sheets[0];
  EXPECT_EQ(team.name, "Equipe");
  EXPECT_EQ(Text(team.rows[0][0]), "Planejamento da equipe 0000000012 - Montagem - Março/2024");
  // Heading on row 3, processes on rows 4 and 5, the total on row 6 (A1 numbering).
  EXPECT_EQ(Text(team.rows[2][2]), "Estimado");
  EXPECT_EQ(team.rows[3][2].style, Style::Hours);
  EXPECT_EQ(Number(team.rows[3][3]), 70.5);
  EXPECT_EQ(team.rows[3][4].formula, "=(D4-C4)*24");
  EXPECT_EQ(Number(team.rows[4][4]), -30);
  EXPECT_EQ(team.rows[5][2].formula, "=SUM(C4:C5)");
  EXPECT_EQ(Number(team.rows[5][2]), 100);
  EXPECT_EQ(Number(team.rows[5][3]), 80.5);
  EXPECT_EQ(Number(team.rows[5][4]), -19.5);
  ASSERT_EQ(team.charts.size(), 1u);
  const auto& chart = team.charts[0];
  EXPECT_EQ(chart.categories_column, 1);
  EXPECT_EQ(chart.series_columns, (std::vector<int>{2, 3}));
  EXPECT_EQ(chart.name_row, 2);
  EXPECT_EQ(chart.first_row, 3);
  EXPECT_EQ(chart.last_row, 4);
  EXPECT_TRUE(chart.hours_axis);

  // Without processes: no total, no chart over an empty range.
  MonthExport empty = Sample();
  empty.team_plan.clear();
  const auto bare_book = MonthWorkbook(empty);
  const auto& bare = bare_book.sheets[0];
  EXPECT_EQ(bare.rows.size(), 3u);
  EXPECT_TRUE(bare.charts.empty());
}

TEST(MonthExport, MatrixAndOperatorSheets) {
  const MonthExport data = Sample();
  const auto csv = TeamMatrixSheet(data);
  ASSERT_EQ(csv.rows.size(), 3u);
  // Processes by tree code, each line read as a whole number for planned and free:
  // 12.5 → 12, 13.5 → 14.
  std::vector<std::string> heading;
  for (const Cell& c : csv.rows[0]) heading.push_back(Text(c));
  EXPECT_EQ(heading,
            (std::vector<std::string>{"Operador", "Horas no mês", "<01P1> Nome P1 (%)",
                                      "<01P2> Nome P2 (%)", "Planejado (%)", "Livre (%)"}));
  EXPECT_EQ(Text(csv.rows[1][0]), "Ana");
  EXPECT_EQ(csv.rows[1][1].style, Style::Hours);
  // P1 comes first although the matrix listed P2 first, and the process cells keep their
  // fractions.
  EXPECT_EQ(Number(csv.rows[1][2]), 13.5);
  EXPECT_EQ(Number(csv.rows[1][3]), 12.5);
  // Halves go to the even neighbour, so 12 + 14 = 26 and 100 - 26 leaves 74 free. Rounding halves
  // upwards would give 27 and 73.
  EXPECT_EQ(Number(csv.rows[1][4]), 26);
  EXPECT_EQ(Number(csv.rows[1][5]), 74);
  // A process the operator doesn't have leaves an empty cell, not a zero, while her free share is
  // still the full 100.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(csv.rows[2][2].value));
  EXPECT_EQ(Number(csv.rows[2][5]), 100);

  const auto book = MonthWorkbook(data);
  EXPECT_EQ(book.sheets[1].name, "Operadores");
  EXPECT_EQ(Text(book.sheets[1].rows[2][0]), "Operador");  // under the title
  const auto& ana = book.sheets[2];
  EXPECT_EQ(ana.name, "Ana");
  EXPECT_EQ(Number(ana.rows[1][1]), 160);
  EXPECT_EQ(Text(ana.rows[4][1]), "Corte");
  // C5 is this row's percentage, and the absolute $B$2 keeps every such formula on the operator's
  // monthly hours: 13.5 / 100 * 160 = 21.6.
  EXPECT_EQ(ana.rows[4][3].formula, "=C5/100*$B$2");
  EXPECT_EQ(Number(ana.rows[4][3]), 21.6);
  EXPECT_EQ(Number(ana.rows[5][2]), 74);

  // An operator called like one of the fixed sheets gets a name of her own.
  MonthExport clash = data;
  // Sheet names must be unique within a workbook, and "Equipe" is already taken by the first
  // sheet.
  clash.operator_name = "Equipe";
  EXPECT_EQ(MonthWorkbook(clash).sheets[2].name, "Equipe (2)");
}

// The team month's history as its own last sheet, in the columns of the history view,
// the percentages as numbers; an empty or cut history says so.
TEST(MonthExport, HistorySheet) {
  MonthExport data = Sample();
  data.history = {{"2024-03-15 14:05:09-03:00", "ana", "delete", "O1", "Ana", "P1", "010101",
                   "Corte", 12.5, std::nullopt},
                  {"2024-03-15 09:00:00-03:00", "local", "insert", "O2", "", "P2", "010102",
                   "Dobra", std::nullopt, 30}};
  const auto book = MonthWorkbook(data);
  ASSERT_EQ(book.sheets.size(), 4u);
  const auto& h = book.sheets[3];
  EXPECT_EQ(h.name, "Histórico");
  EXPECT_EQ(Text(h.rows[0][0]),
            "Histórico de alterações - equipe 0000000012 - Montagem - Março/2024");
  std::vector<std::string> heading;
  for (const Cell& c : h.rows[2]) heading.push_back(Text(c));
  EXPECT_EQ(heading, (std::vector<std::string>{"Quando", "Quem", "Alteração", "Operador",
                                               "Processo", "Nome", "Antes (%)", "Depois (%)"}));
  ASSERT_EQ(h.rows.size(), 5u);
  const auto& del = h.rows[3];
  EXPECT_EQ(Text(del[0]), "15/03/2024 14:05:09 -03:00");
  EXPECT_EQ(Text(del[1]), "ana");
  EXPECT_EQ(Text(del[2]), "exclusão");
  EXPECT_EQ(Text(del[3]), "Ana");
  EXPECT_EQ(Text(del[4]), "<010101>");
  EXPECT_EQ(Text(del[5]), "Corte");
  EXPECT_EQ(Number(del[6]), 12.5);
  EXPECT_EQ(del[6].style, Style::Percent);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(del[7].value));
  const auto& ins = h.rows[4];
  EXPECT_EQ(Text(ins[2]), "inclusão");
  EXPECT_EQ(Text(ins[3]), "O2");  // no name recorded: the code
  EXPECT_TRUE(std::holds_alternative<std::monostate>(ins[6].value));
  EXPECT_EQ(Number(ins[7]), 30);

  MonthExport cut = data;
  cut.history_complete = false;
  EXPECT_EQ(Text(MonthWorkbook(cut).sheets[3].rows.back()[0]),
            "São mostradas as 2 alterações mais recentes; as anteriores ficam de fora.");
  MonthExport none = data;
  none.history.clear();
  none.operator_name.clear();
  const auto bare = MonthWorkbook(none);
  ASSERT_EQ(bare.sheets.size(), 3u);
  EXPECT_EQ(Text(bare.sheets[2].rows.back()[0]),
            "Nenhuma alteração no planejamento da equipe 0000000012 - Montagem em Março/2024.");
  // An operator called like the history's sheet gets a name of her own.
  MonthExport clash = data;
  clash.operator_name = "Histórico";
  EXPECT_EQ(MonthWorkbook(clash).sheets[2].name, "Histórico (2)");
}

// A team without a name in the general database is named by its code alone, on the
// team's sheet and on the history's.
TEST(MonthExport, ATeamWithoutANameIsItsCode) {
  MonthExport data = Sample();
  data.team_name.clear();
  const auto book = MonthWorkbook(data);
  EXPECT_EQ(Text(book.sheets[0].rows[0][0]), "Planejamento da equipe 0000000012 - Março/2024");
  EXPECT_EQ(Text(book.sheets[3].rows[0][0]),
            "Histórico de alterações - equipe 0000000012 - Março/2024");
}

// The team plan's hours are exported with the seconds the screen shows (113.6 h is
// 113:35:59 there), so a spreadsheet, which rounds to the nearest second, never reads
// another figure; differences and totals follow the shown values.
TEST(MonthExport, HoldsTheTeamPlanHoursAsTheScreenShowsThem) {
  MonthExport data = Sample();
  data.team_plan = {{"P1", "Corte", 113.6, 0.7}};
  const auto book = MonthWorkbook(data);
  const auto& team = book.sheets[0];
  const double estimated = 113 + 35 / 60.0 + 59 / 3600.0;
  const double realized = 41 / 60.0 + 59 / 3600.0;
  EXPECT_NEAR(Number(team.rows[3][2]), estimated, 1e-12);
  EXPECT_NEAR(Number(team.rows[3][3]), realized, 1e-12);
  EXPECT_NEAR(Number(team.rows[3][4]), (realized - estimated), 1e-9);
  EXPECT_NEAR(Number(team.rows[4][2]), estimated, 1e-12);  // the total
  EXPECT_NEAR(Number(team.rows[4][3]), realized, 1e-12);
}

// Names come from tables other systems write: control characters and U+FFFF in the
// team's, an operator's and a process's names, the history's included, still give a
// workbook whose every part is XML, the operator's sheet named with blanks for them.
TEST(MonthExport, SavedWorkbookOpensWhateverTheNamesHold) {
  MonthExport data = Sample();
  data.team_name =
      "Mont\x01"
      "agem";
  data.team_plan[0].name = "Corte\x02";
  data.team_plan[1].name = "Dobra\xEF\xBF\xBF";
  data.matrix[0].name = "Ana\x01";
  data.matrix[0].lines[0].process_name = "Solda\x1F";
  data.operator_name = "Ana\x01Souza";
  data.operator_plan[0].name = "Corte\x02";
  data.history = {{"2024-03-15 14:05:09-03:00", "ana\x03", "change", "O1", "Ana\x01", "P1",
                   "010101", "Solda\x1F", 10, 20}};
  testsupport::TempFolder dir;
  const auto file = dir.path() / "mes.xlsx";
  platform::sheet::SaveXlsx(MonthWorkbook(data), file);
  EXPECT_EQ(testsupport::XlsxXmlFaults(file), "");
  EXPECT_NE(testsupport::XlsxPart(file, "xl/workbook.xml").find(R"(name="Ana Souza")"),
            std::string::npos);
  EXPECT_NE(testsupport::XlsxPart(file, "xl/sharedStrings.xml").find("Corte_x0002_"),
            std::string::npos);
}

}  // namespace
}  // namespace screen
