/*
 * Lays out one gathered MonthExport as sheets, without loading data or writing a file. MatrixRows
 * serves both entry points: TeamMatrixSheet returns the bare matrix, and MonthWorkbook sets it
 * under a title among the other sheets. Rows and columns are counted from zero, and a row's index
 * is the size of `rows` just before it is added, so sheets have to be filled from top to bottom.
 * Formula cells carry a value computed here beside the formula text, and the two must describe the
 * same calculation.
 */
#include "screen/month_export.h"

#include <algorithm>
#include <map>

#include "planning/hours_text.h"
#include "planning/percent.h"
#include "planning/plan_comparison.h"
#include "platform/core/format.h"
#include "screen/command_texts.h"

namespace screen {

using platform::sheet::BarChart;
using platform::sheet::Cell;
using platform::sheet::CellName;
using platform::sheet::Sheet;
using platform::sheet::Style;
using platform::sheet::Workbook;

namespace {

using Row = std::vector<Cell>;

Cell Header(std::string_view key) { return Cell::Text(CommandText(key), Style::Header); }

// The processes of the matrix, by tree code: code → heading.
struct MatrixColumns {
  std::vector<std::string> processes;  // CDPROCESSO, in column order
  // Runs parallel to `processes`: the same index is the same column.
  std::vector<std::string> headings;
};

MatrixColumns Columns(const MonthExport& data) {
  std::map<std::string, std::pair<std::string, std::string>> by_tree;  // tree → (code, name)
  for (const MatrixOperator& op : data.matrix) {
    for (const MatrixLine& line : op.lines) {
      // The map's order gives the column order: by tree code, then by process. Having the process
      // in the key keeps two processes with one tree code in separate columns. The separator sorts
      // below printable characters, so "01" comes before "01.02". The first name met for a key is
      // the one used.
      by_tree.try_emplace(line.tree_code + '\x1f' + line.process, line.process, line.process_name);
    }
  }
  MatrixColumns out;
  for (const auto& [key, value] : by_tree) {
    const std::string tree = key.substr(0, key.find('\x1f'));
    const std::string shown = data.show_tree_code ? data.show_tree_code(tree) : tree;
    out.processes.push_back(value.first);
    // The space belongs to the tree code, so a process without one gets a heading that starts with
    // its name.
    out.headings.push_back(CommandText(texts::kHeadingProcessPercent,
                                       {(shown.empty() ? "" : shown + " ") + value.second}));
  }
  return out;
}

// Heading and operator rows of the matrix, starting at sheet row `first_row`.
std::vector<Row> MatrixRows(const MonthExport& data) {
  // Heading and operator rows have the same width: two leading cells, one for each process, and
  // two totals, so three processes give seven cells. MonthWorkbook takes its column widths from
  // this.
  const MatrixColumns columns = Columns(data);
  std::vector<Row> rows;
  Row heading{Header(texts::kHeadingOperator), Header(texts::kHoursInMonth)};
  for (const std::string& h : columns.headings) heading.push_back(Cell::Text(h, Style::Header));
  heading.push_back(Header(texts::kHeadingPlanned));
  heading.push_back(Header(texts::kHeadingFree));
  rows.push_back(std::move(heading));
  for (const MatrixOperator& op : data.matrix) {
    Row r{Cell::Text(op.name), Cell::Number(op.hours, Style::Hours)};
    // The map adds up lines of one process for its cell, while the vector keeps each line for the
    // totals. Lines of 30 and 20 for the same process show as 50 in the cell but reach the sum
    // functions as two values.
    std::map<std::string, double> percent;
    std::vector<double> percents;
    for (const MatrixLine& line : op.lines) {
      percent[line.process] += line.percent;
      percents.push_back(line.percent);
    }
    for (const std::string& process : columns.processes) {
      const auto found = percent.find(process);
      // An operator without the process gets a blank cell, which stays distinct from a planned 0.
      r.push_back(found == percent.end() ? Cell{} : Cell::Number(found->second, Style::Percent));
    }
    r.push_back(
        Cell::Number(static_cast<double>(planning::WholePercentSum(percents)), Style::Percent));
    r.push_back(Cell::Number(static_cast<double>(planning::FreePercent(percents)), Style::Percent));
    rows.push_back(std::move(r));
  }
  return rows;
}

// The realized share of row `r`'s estimate, as the window shows it; empty without an
// estimate. A formula, so it follows edits as the difference does.
Cell ShareCell(int r, const planning::PlanComparison& c) {
  // Also keeps the formula from dividing by a missing estimate. For row index 3 the formula reads
  // "=ROUND(D4/C4*100,1)", realized over estimated.
  if (!c.share) return Cell{};
  return Cell::Formula("=ROUND(" + CellName(r, 3) + "/" + CellName(r, 2) + "*100,1)", *c.share,
                       Style::Percent);
}

// "0000000012 - Montagem", or the code alone without a name.
std::string TeamText(const MonthExport& data) {
  return data.team_name.empty()
             ? data.team_code
             : CommandText(texts::kTeamWithName, {data.team_code, data.team_name});
}

// The team plan's row of process `p` on sheet row `r`: the hours as the screen shows
// them, so the workbook never rounds to another figure, the difference and the share as
// formulas.
Row ProcessRow(int r, const TeamPlanRow& p) {
  // The threshold marks nothing here: the figures are the window's.
  const planning::PlanComparison c = planning::ComparePlan(p.estimated, p.realized, 0);
  // Hours cells hold fractions of a day, hence the factor 24 in the difference: 0.5 realized
  // against 0.375 estimated leaves 0.125, which is 3 hours.
  return {Cell::Text(p.process),
          Cell::Text(p.name),
          Cell::Number(planning::ShownHours(p.estimated), Style::Hours),
          Cell::Number(planning::ShownHours(p.realized), Style::Hours),
          Cell::Formula("=(" + CellName(r, 3) + "-" + CellName(r, 2) + ")*24",
                        planning::DifferenceHours(c), Style::Number),
          ShareCell(r, c)};
}

// The total row under the process rows `first` to `last`, the sums as formulas over them.
Row TotalRow(int first, int last, const std::vector<TeamPlanRow>& plan) {
  // The formulas refer to their own row through this index, so TeamSheet has to add the total
  // directly below the last process.
  const int total = last + 1;
  double estimated = 0, realized = 0;
  std::vector<planning::PlanHours> lines;
  lines.reserve(plan.size());
  for (const TeamPlanRow& p : plan) {
    // Adds the shown hours, the same figures the cells hold, so the stored total agrees with what
    // SUM gives over them. The comparison below gets the hours as loaded instead.
    estimated += planning::ShownHours(p.estimated);
    realized += planning::ShownHours(p.realized);
    lines.push_back({p.estimated, p.realized});
  }
  const planning::PlanComparison whole = planning::ComparePlanTotal(lines, 0);
  return {Cell{},
          Header(texts::kTotal),
          Cell::Formula("=SUM(" + CellName(first, 2) + ":" + CellName(last, 2) + ")", estimated,
                        Style::Hours),
          Cell::Formula("=SUM(" + CellName(first, 3) + ":" + CellName(last, 3) + ")", realized,
                        Style::Hours),
          Cell::Formula("=(" + CellName(total, 3) + "-" + CellName(total, 2) + ")*24",
                        planning::DifferenceHours(whole), Style::Number),
          ShareCell(total, whole)};
}

// The estimated and realized hours of each process (rows `first` to `last`, named on
// `heading`), beside the table.
BarChart TeamChart(const std::string& month, int heading, int first, int last) {
  BarChart chart;
  chart.title = CommandText(texts::kChartTitle, {month});
  // Column numbers count from zero as in ProcessRow: 1 is the name, 2 the estimated and 3 the
  // realized hours. The table ends at column 5, so anchoring at 7 leaves one column free. `last`
  // is the last process, which keeps the total out of the bars.
  chart.categories_column = 1;
  chart.series_columns = {2, 3};
  chart.name_row = heading;
  chart.first_row = first;
  chart.last_row = last;
  chart.hours_axis = true;
  chart.anchor_row = heading;
  chart.anchor_column = 7;
  return chart;
}

Sheet TeamSheet(const MonthExport& data) {
  Sheet s;
  s.name = CommandText(texts::kSheetTeam);
  s.column_widths = {12, 40, 12, 12, 14, 14};
  s.rows.push_back(
      {Cell::Text(CommandText(texts::kTeamTitle, {TeamText(data), data.month}), Style::Title)});
  s.rows.emplace_back();
  // With the title at 0 and the blank row at 1, the heading is at 2 and the first process at 3.
  // Four processes then take rows 3 to 6 and the total row 7. These numbers feed the formulas and
  // the chart, so they are taken from the rows and not written as constants.
  const int heading = static_cast<int>(s.rows.size());
  s.rows.push_back({Header(texts::kHeadingCode), Header(texts::kHeadingProcess),
                    Header(texts::kHeadingEstimated), Header(texts::kHeadingRealized),
                    Header(texts::kHeadingDifference), Header(texts::kHeadingShare)});
  const int first = heading + 1;
  for (const TeamPlanRow& p : data.team_plan) {
    s.rows.push_back(ProcessRow(static_cast<int>(s.rows.size()), p));
  }
  // Without processes, `last` would lie above `first`, and the sums and the chart would cover the
  // heading. The sheet then ends with its headings.
  if (data.team_plan.empty()) return s;
  const int last = static_cast<int>(s.rows.size()) - 1;
  s.rows.push_back(TotalRow(first, last, data.team_plan));
  s.charts.push_back(TeamChart(data.month, heading, first, last));
  s.print_on_one_page = true;
  return s;
}

Sheet OperatorSheet(const MonthExport& data, const std::vector<std::string>& taken) {
  Sheet s;
  s.name = platform::sheet::SheetName(data.operator_name, taken);
  s.column_widths = {14, 40, 14, 12};
  s.rows.push_back({Cell::Text(CommandText(texts::kOperatorTitle, {data.operator_name, data.month}),
                               Style::Title)});
  // Must stay the second row with the hours in the second column, because the line formulas below
  // point to $B$2.
  s.rows.push_back({Cell::Text(CommandText(texts::kHoursInMonth)),
                    Cell::Number(data.operator_hours, Style::Hours)});
  s.rows.emplace_back();
  s.rows.push_back({Header(texts::kHeadingProcess), Header(texts::kHeadingName),
                    Header(texts::kHeadingPercent), Header(texts::kHeadingHours)});
  for (const OperatorPlanRow& line : data.operator_plan) {
    const int r = static_cast<int>(s.rows.size());
    // The first line is at index 4, so its formula is "=C5/100*$B$2"; 25 percent of 6.0 hold 1.5.
    // The absolute reference lets the formula be copied down without losing the hours cell.
    s.rows.push_back({Cell::Text(line.tree_code), Cell::Text(line.name),
                      Cell::Number(line.percent, Style::Percent),
                      Cell::Formula("=" + CellName(r, 2) + "/100*$B$2",
                                    line.percent / 100 * data.operator_hours, Style::Hours)});
  }
  return s;
}

Sheet HistorySheet(const MonthExport& data) {
  Sheet s;
  s.name = CommandText(texts::kSheetHistory);
  s.column_widths = {28, 16, 12, 30, 14, 40, 12, 12};
  const std::string team = TeamText(data);
  s.rows.push_back({Cell::Text(HistoryTitle(team, data.month, true), Style::Title)});
  s.rows.emplace_back();
  Row heading;
  for (const std::string& h : HistoryHeadings(true))
    heading.push_back(Cell::Text(h, Style::Header));
  s.rows.push_back(std::move(heading));
  const platform::TFormatSettings& settings = platform::DefaultFormatSettings();
  // A change with no value before or after gets a blank cell, so a missing percentage isn't read
  // as 0.
  const auto percent = [](const std::optional<double>& v) {
    return v ? Cell::Number(*v, Style::Percent) : Cell{};
  };
  for (const HistoryEntry& e : data.history) {
    // The display function may be unset, and calling an empty std::function throws, so the stored
    // code is then written unchanged.
    const std::string tree = e.tree_code.empty() || !data.show_tree_code
                                 ? e.tree_code
                                 : data.show_tree_code(e.tree_code);
    s.rows.push_back({Cell::Text(HistoryMomentText(e.moment, settings)), Cell::Text(e.login),
                      Cell::Text(HistoryChangeText(e.change)), Cell::Text(HistoryOperatorText(e)),
                      Cell::Text(tree), Cell::Text(e.process_name), percent(e.before),
                      percent(e.after)});
  }
  // At most one closing note is added: the one for an empty history, or the one that gives the
  // number of entries when the list was cut short. An empty history gets the first whatever
  // history_complete says.
  if (data.history.empty()) {
    s.rows.push_back({Cell::Text(HistoryEmptyText(team, data.month, true))});
  } else if (!data.history_complete) {
    s.rows.push_back(
        {Cell::Text(CommandText(texts::kHistoryCut, {std::to_string(data.history.size())}))});
  }
  return s;
}

}  // namespace

// Has no title or blank row, so the CSV begins directly with the column headings.
Sheet TeamMatrixSheet(const MonthExport& data) {
  Sheet s;
  s.name = CommandText(texts::kSheetOperators);
  s.rows = MatrixRows(data);
  return s;
}

Workbook MonthWorkbook(const MonthExport& data) {
  Workbook book;
  book.sheets.push_back(TeamSheet(data));
  Sheet matrix;
  matrix.name = CommandText(texts::kSheetOperators);
  matrix.rows.push_back(
      {Cell::Text(CommandText(texts::kMatrixTitle, {data.team_code, data.month}), Style::Title)});
  matrix.rows.emplace_back();
  for (Row& r : MatrixRows(data)) matrix.rows.push_back(std::move(r));
  // Works because MatrixRows returns at least its heading, so the last row is a matrix row and not
  // the blank one, and column 0 exists. It has to run before `matrix` is moved into the book.
  matrix.column_widths.assign(matrix.rows.back().size(), 14);
  matrix.column_widths[0] = 30;
  book.sheets.push_back(std::move(matrix));
  if (!data.operator_name.empty()) {
    // The history sheet is added after this one, so its name has to be listed as taken in advance;
    // an operator whose name equals one of the fixed sheet names would otherwise clash with it.
    book.sheets.push_back(
        OperatorSheet(data, {CommandText(texts::kSheetTeam), CommandText(texts::kSheetOperators),
                             CommandText(texts::kSheetHistory)}));
  }
  book.sheets.push_back(HistorySheet(data));
  return book;
}

}  // namespace screen
