// The workbook writers read back: the XLSX package unzipped (its sheets, values, number
// formats, formulas and chart), the CSV bytes, and what a failed save leaves behind.
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/core/exceptions.h"

namespace platform::sheet {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "sheet-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  fs::path path_;
};

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  return out;
}

// One part of an XLSX package (a zip file), as the office programs read it.
std::string Part(const fs::path& xlsx, const std::string& name) {
  return Shell("unzip -p '" + xlsx.string() + "' '" + name + "' 2>/dev/null");
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Workbook SmallBook() {
  Sheet s;
  s.name = "Equipe";
  s.rows.push_back({Cell::Text("Plano", Style::Title)});
  s.rows.push_back({Cell::Text("Processo", Style::Header), Cell::Text("Estimado", Style::Header),
                    Cell::Text("Realizado", Style::Header)});
  s.rows.push_back(
      {Cell::Text("Corte"), Cell::Number(36, Style::Hours), Cell::Number(12.5, Style::Hours)});
  s.rows.push_back(
      {Cell::Text("Dobra"), Cell::Number(1.5, Style::Hours), Cell::Number(0, Style::Hours)});
  s.rows.push_back({Cell::Text("Total"), Cell::Formula("=SUM(B3:B4)", 37.5, Style::Hours),
                    Cell::Formula("=SUM(C3:C4)", 12.5, Style::Hours)});
  s.rows.push_back({Cell::Text("Livre"), Cell::Number(42.5, Style::Percent)});
  BarChart chart;
  chart.title = "Estimado x Realizado";
  chart.categories_column = 0;
  chart.series_columns = {1, 2};
  chart.name_row = 1;
  chart.first_row = 2;
  chart.last_row = 3;
  chart.hours_axis = true;
  chart.anchor_row = 1;
  chart.anchor_column = 5;
  s.charts.push_back(chart);
  s.print_on_one_page = true;
  Sheet other;
  other.name = "Ana Souza";
  other.rows.push_back({Cell::Text("só texto")});
  return {{s, other}};
}

TEST(Xlsx, SheetsValuesFormatsAndChartReadBack) {
  TempFolder dir;
  const fs::path file = dir.path() / "plano.xlsx";
  SaveXlsx(SmallBook(), file);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"plano.xlsx"});  // no scratch left

  const std::string workbook = Part(file, "xl/workbook.xml");
  EXPECT_NE(workbook.find(R"(name="Equipe")"), std::string::npos) << workbook;
  EXPECT_NE(workbook.find(R"(name="Ana Souza")"), std::string::npos);

  // Hours are stored as days: 36 h is 1.5, 12.5 h is 0.520833..., and the formulas carry
  // their results so that a reader that does not recompute shows the sums.
  const std::string sheet = Part(file, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find(R"(<c r="B3" s=")"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<v>1.5</v>"), std::string::npos);
  EXPECT_NE(sheet.find("<v>0.5208333333"), std::string::npos);
  EXPECT_NE(sheet.find("<f>SUM(B3:B4)</f><v>1.5625</v>"), std::string::npos);
  EXPECT_NE(sheet.find("<v>42.5</v>"), std::string::npos);
  EXPECT_NE(sheet.find(R"(<pageSetUpPr fitToPage="1"/>)"), std::string::npos);
  EXPECT_NE(sheet.find(R"(orientation="landscape")"), std::string::npos);

  const std::string styles = Part(file, "xl/styles.xml");
  EXPECT_NE(styles.find(R"(formatCode="[h]:mm:ss")"), std::string::npos) << styles;
  EXPECT_NE(styles.find(R"(formatCode="0.0&quot;%&quot;")"), std::string::npos);

  const std::string strings = Part(file, "xl/sharedStrings.xml");
  EXPECT_NE(strings.find("só texto"), std::string::npos);  // UTF-8 kept

  const std::string chart = Part(file, "xl/charts/chart1.xml");
  ASSERT_FALSE(chart.empty()) << Shell("unzip -Z1 '" + file.string() + "'");
  EXPECT_NE(chart.find("<c:barChart>"), std::string::npos);
  EXPECT_NE(chart.find(R"(<c:barDir val="col"/>)"), std::string::npos);
  EXPECT_NE(chart.find("<c:f>Equipe!$A$3:$A$4</c:f>"), std::string::npos) << chart;
  EXPECT_NE(chart.find("<c:f>Equipe!$B$3:$B$4</c:f>"), std::string::npos);
  EXPECT_NE(chart.find("<c:f>Equipe!$C$3:$C$4</c:f>"), std::string::npos);
  EXPECT_NE(chart.find(R"(formatCode="[h]:mm")"), std::string::npos);
  // Placed on the first sheet: its drawing refers to the chart.
  EXPECT_NE(Part(file, "xl/worksheets/_rels/sheet1.xml.rels").find("drawing1.xml"),
            std::string::npos);
  EXPECT_NE(Part(file, "xl/drawings/_rels/drawing1.xml.rels").find("charts/chart1.xml"),
            std::string::npos);
}

TEST(Csv, LocaleSeparatorsQuotingAndUtf8) {
  Sheet s;
  s.rows.push_back({Cell::Text("Operador"), Cell::Text("Horas"), Cell::Text("Corte; Dobra")});
  s.rows.push_back({Cell::Text("Ana \"Ni\""), Cell::Number(160, Style::Hours),
                    Cell::Number(20.4, Style::Percent)});
  s.rows.push_back({Cell::Text("Bruno"), Cell{}, Cell::Formula("=1/3", 1.0 / 3, Style::Number)});
  const struct {
    CsvSeparators separators;
    std::string body;
  } cases[] = {
      {CsvSeparators::ForDecimal(","),
       "Operador;Horas;\"Corte; Dobra\"\r\n\"Ana \"\"Ni\"\"\";160;20,4\r\nBruno;;0,333333\r\n"},
      {CsvSeparators::ForDecimal("."),
       "Operador,Horas,Corte; Dobra\r\n\"Ana \"\"Ni\"\"\",160,20.4\r\nBruno,,0.333333\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.separators.decimal);
    TempFolder dir;
    SaveCsv(s, c.separators, dir.path() / "m.csv");
    EXPECT_EQ(ReadAll(dir.path() / "m.csv"), "\xEF\xBB\xBF" + c.body);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"m.csv"});
  }
}

// A save that fails says why and leaves the folder as it was: no partial file at the
// path, no temporary file beside it, an earlier file at the path untouched.
TEST(Saving, FailuresLeaveNothingBehind) {
  TempFolder dir;
  { std::ofstream(dir.path() / "old.xlsx") << "earlier"; }
  fs::create_directory(dir.path() / "folder.xlsx");
  Workbook bad = SmallBook();
  bad.sheets[1].name = "a[b]";
  const struct {
    const char* what;
    std::function<void()> save;
    const char* reason;
  } cases[] = {
      {"folder missing", [&] { SaveXlsx(SmallBook(), dir.path() / "no" / "x.xlsx"); },
       "No such file or directory"},
      {"csv, folder missing",
       [&] { SaveCsv(SmallBook().sheets[0], {}, dir.path() / "no" / "x.csv"); },
       "No such file or directory"},
      {"a folder at the path", [&] { SaveXlsx(SmallBook(), dir.path() / "folder.xlsx"); },
       "Is a directory"},
      {"bad sheet name over an earlier file", [&] { SaveXlsx(bad, dir.path() / "old.xlsx"); },
       "a[b]"},
      {"no sheet", [&] { SaveXlsx({}, dir.path() / "old.xlsx"); }, "at least one sheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.save();
      ADD_FAILURE() << "saved";
    } catch (const platform::Exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"folder.xlsx", "old.xlsx"}));
    EXPECT_EQ(ReadAll(dir.path() / "old.xlsx"), "earlier");
  }
}

TEST(Names, SheetAndCellNames) {
  const struct {
    std::string wanted;
    std::vector<std::string> taken;
    std::string name;
  } sheets[] = {
      {"Ana", {}, "Ana"},
      {"a/b:c*d?e[f]g\\h", {}, "a b c d e f g h"},
      {"'Ana'", {}, "Ana"},
      {"", {}, "Planilha"},
      {"[]", {}, "Planilha"},
      {"Equipe", {"equipe"}, "Equipe (2)"},
      {"Equipe", {"Equipe", "Equipe (2)"}, "Equipe (3)"},
      // 31 characters at most, counted as characters: "ç" is one.
      {"Conceição Aparecida dos Santos Oliveira", {}, "Conceição Aparecida dos Santos "},
      {"Conceição Aparecida dos Santos Oliveira",
       {"Conceição Aparecida dos Santos "},
       "Conceição Aparecida dos San (2)"},
  };
  for (const auto& c : sheets) {
    EXPECT_EQ(SheetName(c.wanted, c.taken), c.name) << c.wanted;
  }
  EXPECT_EQ(ColumnName(0), "A");
  EXPECT_EQ(ColumnName(25), "Z");
  EXPECT_EQ(ColumnName(26), "AA");
  EXPECT_EQ(ColumnName(701), "ZZ");
  EXPECT_EQ(ColumnName(702), "AAA");
  EXPECT_EQ(CellName(4, 2), "C5");
}

}  // namespace
}  // namespace platform::sheet
