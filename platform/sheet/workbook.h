// Workbooks as plain data, and the writers that save them: XLSX (the office suites'
// workbook format, through libxlsxwriter) and CSV. Callers build a Workbook of sheets
// of cells and charts and never see the library.
//
// Saving never leaves a half-written file at the chosen path: the file is written
// beside it under a temporary name and renamed over it when complete; on any failure
// the temporary file is removed, an existing file at the path is left as it was, and
// platform::Exception says what went wrong with the system's reason. A symbolic link
// at the path is written through: the file it names is replaced (the temporary file
// beside that one) and the link stays. A path that names no file (ending in "/") is
// refused. A file name as long as the folder allows works.
#pragma once

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace platform::sheet {

// How a cell's value is shown.
enum class Style {
  Text,     // a text as it is
  Header,   // a column heading (bold)
  Title,    // the sheet's title (bold, larger)
  Number,   // a number with two decimals
  Hours,    // a duration; the value is in hours, stored as a spreadsheet time (days)
            // and shown "[h]:mm:ss", so that sums past 24 hours read right
  Percent,  // a percentage given as 0..100, shown with one decimal and "%"
};

struct Cell {
  // Empty (monostate), a text or a number. For a formula, the value is its result as
  // computed here, stored with it for readers that do not recompute.
  std::variant<std::monostate, std::string, double> value;
  Style style = Style::Text;
  std::string formula;  // "=SUM(C3:C5)", A1 references; empty: a plain value

  static Cell Text(std::string text, Style style = Style::Text) {
    return {std::move(text), style, {}};
  }
  static Cell Number(double value, Style style = Style::Number) { return {value, style, {}}; }
  static Cell Formula(std::string formula, double result, Style style) {
    return {result, style, std::move(formula)};
  }
};

// A clustered bar chart (vertical bars) over a block of the same sheet: categories in
// one column, one series a column, rows first_row..last_row (from 0).
struct BarChart {
  std::string title;
  int categories_column = 0;
  std::vector<int> series_columns;  // each series' name is the cell of `name_row`
  int name_row = 0;
  int first_row = 0;
  int last_row = 0;
  bool hours_axis = false;  // the values are Hours cells: the axis shows "[h]:mm"
  int anchor_row = 0;       // top left cell where the chart is placed
  int anchor_column = 0;
};

struct Sheet {
  // At most 31 characters, none of []:*?/\ nor any XML does not allow (SheetName
  // makes one).
  std::string name;
  std::vector<std::vector<Cell>> rows;
  std::vector<double> column_widths;  // in characters; missing or 0: the default
  std::vector<BarChart> charts;
  // Printed landscape, shrunk to one page (a table with its chart beside it).
  bool print_on_one_page = false;
};

struct Workbook {
  std::vector<Sheet> sheets;
};

// A valid, unique sheet name for `wanted` among `taken`: characters a sheet name may
// not hold (and those XML does not allow, and bytes that are not UTF-8) become
// blanks, the name is cut to 31 characters (never inside a UTF-8
// sequence), and a name already taken (compared without regard to ASCII case) gets
// " (2)", " (3)", ... An empty name becomes "Planilha".
std::string SheetName(const std::string& wanted, const std::vector<std::string>& taken);

// "A", "B", ... "Z", "AA" for a column from 0.
std::string ColumnName(int column);
// "C5" for row 4, column 2 (both from 0).
std::string CellName(int row, int column);

// Whether `path` names a file: not empty, and not ending in "/", "." or "..", which
// name a folder. The writers refuse a path that does not.
bool NamesAFile(const std::filesystem::path& path);

// Writes `book` as an XLSX workbook at `path` (see the file comment for failures).
// Throws platform::Exception for a workbook the format cannot hold (no sheet, a bad
// sheet name, one with a character XML does not allow) before anything is written.
// Every part of the package is well-formed XML whatever the texts hold: in cells a
// character XML does not allow (a control character, U+FFFF) is written in the
// format's escape "_xHHHH_", which readers show as the character (and a "_xHHHH_"
// typed in a text is escaped so it reads back as typed); in a chart title or a formula
// it becomes U+FFFD; bytes that are not UTF-8 become U+FFFD everywhere.
void SaveXlsx(const Workbook& book, const std::filesystem::path& path);

// The separators of a CSV file for the user's locale: the decimal separator, and the
// list separator, ";" where the decimal separator is "," (so numbers need no quotes)
// and "," otherwise.
struct CsvSeparators {
  std::string decimal = ",";
  std::string list = ";";
  static CsvSeparators ForDecimal(const std::string& decimal);
};

// Writes the rows of `sheet` as CSV at `path`: UTF-8 with a byte order mark (so that
// spreadsheets read the accents right), lines ended by CR LF, cells separated by the
// list separator. A text beginning with "=", "+", "-", "@", a tab or a carriage
// return gets an apostrophe before it, so that a spreadsheet does not take it for a
// formula, unless it is a plain number ("-12,5"). Texts are quoted when they hold the
// separator, a quote or a line end (quotes doubled); numbers are written with up to 6 decimals,
// trailing zeros dropped, with the decimal separator; Hours cells as hours in the same way (so they
// stay numbers); formulas by their value. Charts are not written.
void SaveCsv(const Sheet& sheet, const CsvSeparators& separators,
             const std::filesystem::path& path);

}  // namespace platform::sheet
