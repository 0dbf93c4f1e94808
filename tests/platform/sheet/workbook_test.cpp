// The workbook writers read back: the XLSX package unzipped (its sheets, values, number
// formats, formulas and chart, every part parsed as XML), the CSV bytes, where a save
// through links and with long names writes, and what a failed save leaves behind.
#include "platform/sheet/workbook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/core/exceptions.h"
#include "platform/sheet/xml_text.h"
#include "tests/support/xlsx_package.h"

namespace platform::sheet {
namespace {

namespace fs = std::filesystem;

using testsupport::Shell;
using testsupport::TempFolder;

std::string Part(const fs::path& xlsx, const std::string& name) {
  return testsupport::XlsxPart(xlsx, name);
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
       "arquivo ou pasta inexistente"},
      {"csv, folder missing",
       [&] { SaveCsv(SmallBook().sheets[0], {}, dir.path() / "no" / "x.csv"); },
       "arquivo ou pasta inexistente"},
      {"a folder at the path", [&] { SaveXlsx(SmallBook(), dir.path() / "folder.xlsx"); },
       "o caminho é de uma pasta"},
      {"bad sheet name over an earlier file", [&] { SaveXlsx(bad, dir.path() / "old.xlsx"); },
       "a[b]"},
      {"no sheet", [&] { SaveXlsx({}, dir.path() / "old.xlsx"); }, "não tem planilhas"},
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

// Names written by other systems may hold characters XML does not allow; the package
// still opens: every part parses, the cells carry the format's escape, the sheet named
// after such a name has them as blanks.
TEST(Xlsx, EveryPartIsXmlWhateverTheNamesHold) {
  Workbook book = SmallBook();
  Sheet& s = book.sheets[0];
  s.rows[1][1] = Cell::Text("Estimado\x01", Style::Header);  // a series' name
  s.rows[2][0] = Cell::Text(
      "Corte\x02"
      "fino");                                     // a category
  s.rows[3][0] = Cell::Text("Dobra\xEF\xBF\xBF");  // U+FFFF
  s.rows.push_back({Cell::Text("Solda \xC3("), Cell::Text("lit _x0041_"), Cell::Text("tab\tok")});
  s.charts[0].title = "Estimado\x01 x Realizado";
  book.sheets[1].name = SheetName("Ana\x01Souza\xEF\xBF\xBE", {"Equipe"});
  book.sheets[1].rows.push_back({Cell::Text("Planejamento de Ana\x01Souza")});
  TempFolder dir;
  const fs::path file = dir.path() / "plano.xlsx";
  SaveXlsx(book, file);

  EXPECT_EQ(testsupport::XlsxXmlFaults(file), "");
  const std::string strings = Part(file, "xl/sharedStrings.xml");
  for (const char* escaped :
       {"Estimado_x0001_", "Corte_x0002_fino", "Dobra_xFFFF_", "Solda \xEF\xBF\xBD(",
        "lit _x005F_x0041_", "tab\tok", "Planejamento de Ana_x0001_Souza"}) {
    EXPECT_NE(strings.find(escaped), std::string::npos) << escaped << "\n" << strings;
  }
  EXPECT_NE(Part(file, "xl/workbook.xml").find(R"(name="Ana Souza")"), std::string::npos);
  const std::string chart = Part(file, "xl/charts/chart1.xml");
  EXPECT_NE(chart.find("Estimado\xEF\xBF\xBD x Realizado"), std::string::npos) << chart;
  EXPECT_NE(chart.find("Corte_x0002_fino"), std::string::npos);  // the categories' cache

  // A sheet name the caller did not clean is refused, nothing written.
  book.sheets[1].name = "Ana\x01";
  EXPECT_THROW(SaveXlsx(book, dir.path() / "outro.xlsx"), platform::Exception);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"plano.xlsx"});
}

TEST(Xml, CellEscapeAndReplacement) {
  const struct {
    std::string text, cell, allowed;
  } cases[] = {
      {"Ana Souza", "Ana Souza", "Ana Souza"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r", "tab\tlf\ncr\r"},  // allowed as they are
      {"a\x01"
       "b\x1F",
       "a_x0001_b_x001F_", "a\uFFFDb\uFFFD"},
      {std::string("nul\0", 4), "nul_x0000_", "nul\uFFFD"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", "_xFFFE__xFFFF_", "\uFFFD\uFFFD"},
      {"\uFFFD \U0001F600 \u00E7", "\uFFFD \U0001F600 \u00E7", "\uFFFD \U0001F600 \u00E7"},
      // Not UTF-8: a lone continuation byte, a cut sequence, an overlong "/", a
      // surrogate, a value past U+10FFFF.
      {"\x80|\xC3|\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80",
       "\uFFFD|\uFFFD|\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD",
       "\uFFFD|\uFFFD|\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD"},
      // An escape typed in a text reads back as typed; an underscore alone stays.
      {"_x0041_ _xabcd_ _x12_ a_b", "_x005F_x0041_ _x005F_xabcd_ _x12_ a_b",
       "_x0041_ _xabcd_ _x12_ a_b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CellXmlText(c.text), c.cell) << c.text;
    EXPECT_EQ(XmlAllowedText(c.text), c.allowed) << c.text;
    EXPECT_EQ(IsXmlAllowed(c.text), c.text == c.allowed) << c.text;
  }
}

// A save at a symbolic link writes the file the link names (beside which the temporary
// file goes) and keeps the link; a name as long as the folder allows works; a path
// that names a folder is refused.
TEST(Saving, ThroughLinksLongNamesAndFolders) {
  const std::string long_name = std::string(244, 'a') + ".xlsx";  // 249 bytes
  const std::string longest = std::string(250, 'b') + ".xlsx";    // 255 bytes
  const std::string long_csv = std::string(123, 'c') + "ç" + std::string(126, 'c') + ".csv";
  const struct {
    const char* what;
    std::function<void(const fs::path&)> prepare;
    std::string path;                     // in the folder
    std::string reason;                   // empty: saved
    std::string written;                  // where the file must be (from the folder)
    std::vector<std::string> names;       // the folder's names afterwards
    std::vector<std::string> real_names;  // the folder "real"'s names afterwards
  } cases[] = {
      {"a link to a file elsewhere",
       [](const fs::path& d) {
         std::ofstream(d / "real" / "plano.xlsx") << "stale";
         fs::create_symlink(d / "real" / "plano.xlsx", d / "link.xlsx");
       },
       "link.xlsx",
       "",
       "real/plano.xlsx",
       {"link.xlsx", "real"},
       {"plano.xlsx"}},
      {"a relative link through another link, to a CSV",
       [](const fs::path& d) {
         std::ofstream(d / "real" / "m.csv") << "stale";
         fs::create_symlink("real/m.csv", d / "inner.csv");
         fs::create_symlink("inner.csv", d / "link.csv");
       },
       "link.csv",
       "",
       "real/m.csv",
       {"inner.csv", "link.csv", "real"},
       {"m.csv"}},
      {"a dangling link",
       [](const fs::path& d) { fs::create_symlink("real/new.xlsx", d / "link.xlsx"); },
       "link.xlsx",
       "",
       "real/new.xlsx",
       {"link.xlsx", "real"},
       {"new.xlsx"}},
      {"a dangling link into a missing folder",
       [](const fs::path& d) { fs::create_symlink("none/new.xlsx", d / "link.xlsx"); },
       "link.xlsx",
       "arquivo ou pasta inexistente",
       "",
       {"link.xlsx", "real"},
       {}},
      {"a loop of links",
       [](const fs::path& d) {
         fs::create_symlink("b.xlsx", d / "a.xlsx");
         fs::create_symlink("a.xlsx", d / "b.xlsx");
       },
       "a.xlsx",
       "links simbólicos demais no caminho",
       "",
       {"a.xlsx", "b.xlsx", "real"},
       {}},
      {"a link to a folder",
       [](const fs::path& d) { fs::create_symlink("real", d / "link.xlsx"); },
       "link.xlsx",
       "o caminho é de uma pasta",
       "",
       {"link.xlsx", "real"},
       {}},
      {"a 249-byte name",
       [](const fs::path&) {},
       long_name,
       "",
       long_name,
       {long_name, "real"},
       {}},
      {"a 255-byte name", [](const fs::path&) {}, longest, "", longest, {longest, "real"}, {}},
      {"a 255-byte CSV name",
       [](const fs::path&) {},
       long_csv,
       "",
       long_csv,
       {long_csv, "real"},
       {}},
      {"a path ending in /",
       [](const fs::path&) {},
       "real/",
       "é de uma pasta, não de um arquivo",
       "",
       {"real"},
       {}},
      {"a path ending in /.",
       [](const fs::path&) {},
       "real/.",
       "é de uma pasta, não de um arquivo",
       "",
       {"real"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    fs::create_directory(dir.path() / "real");
    c.prepare(dir.path());
    const fs::path path = dir.path() / c.path;
    const bool was_link = fs::is_symlink(fs::symlink_status(path));
    try {
      if (c.path.ends_with(".csv")) {
        SaveCsv(SmallBook().sheets[0], {}, path);
      } else {
        SaveXlsx(SmallBook(), path);
      }
      EXPECT_EQ(c.reason, "") << "saved";
    } catch (const platform::Exception& e) {
      EXPECT_NE(c.reason, "") << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(dir.Names(), c.names);
    std::vector<std::string> real;
    for (const auto& e : fs::directory_iterator(dir.path() / "real")) {
      real.push_back(e.path().filename());
    }
    std::sort(real.begin(), real.end());
    EXPECT_EQ(real, c.real_names);
    if (!c.written.empty()) {
      const std::string bytes = ReadAll(dir.path() / c.written);
      EXPECT_EQ(bytes.substr(0, 3), c.path.ends_with(".csv") ? "\xEF\xBB\xBF" : "PK\x03");
    }
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(path)), was_link);
  }
}

// A text a spreadsheet would run as a formula is made a text; numbers, and texts that
// are plain numbers, stay numbers.
TEST(Csv, FormulaLikeTextsAreWrittenAsTexts) {
  const struct {
    Cell cell;
    std::string field;
  } cases[] = {
      {Cell::Text("=HYPERLINK(\"http://x\")"), "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {Cell::Text("+cmd|' /C calc'!A0"), "'+cmd|' /C calc'!A0"},
      {Cell::Text("-2+3"), "'-2+3"},
      {Cell::Text("@SUM(A1)"), "'@SUM(A1)"},
      {Cell::Text("\t=1"), "'\t=1"},
      {Cell::Text("\r=1"), "\"'\r=1\""},
      {Cell::Text("-"), "'-"},
      {Cell::Text("-12,5"), "\"-12,5\""},  // a number to the spreadsheet: no apostrophe
      {Cell::Text("+7"), "+7"},
      {Cell::Text("-.5"), "-.5"},
      {Cell::Text("Ana=Bia"), "Ana=Bia"},
      {Cell::Number(-12.5), "-12.5"},
      {Cell::Number(-3, Style::Hours), "-3"},
      {Cell::Formula("=1-2", -1, Style::Number), "-1"},
  };
  Sheet s;
  std::string body = "\xEF\xBB\xBF";
  for (const auto& c : cases) {
    s.rows.push_back({Cell::Text("x"), c.cell});
    body += "x," + c.field + "\r\n";
  }
  TempFolder dir;
  SaveCsv(s, CsvSeparators::ForDecimal("."), dir.path() / "m.csv");
  EXPECT_EQ(ReadAll(dir.path() / "m.csv"), body);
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
