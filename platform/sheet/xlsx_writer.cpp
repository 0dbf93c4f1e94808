// XLSX through libxlsxwriter. Durations are spreadsheet times (days), so that sums,
// differences and charts work on them as on any time column.
#include <xlsxwriter.h>

#include <map>
#include <memory>

#include "platform/core/exceptions.h"
#include "platform/core/user_text.h"
#include "platform/sheet/atomic_file.h"
#include "platform/sheet/sheet_texts.h"
#include "platform/sheet/workbook.h"
#include "platform/sheet/xml_text.h"

namespace platform::sheet {

namespace fs = std::filesystem;

namespace {

constexpr double kHoursPerDay = 24.0;

// Acts as the deleter of `wb` in SaveXlsx when an exception passes through there: workbook_close
// is also what frees the workbook, so it is called though its result no longer matters.
struct WorkbookCloser {
  void operator()(lxw_workbook* wb) const {
    // Only reached when writing failed half-way: the temporary file goes anyway.
    if (wb) workbook_close(wb);
  }
};

// An empty result stands for an error without a text of its own, for which Reason gives the
// library's number.
std::string_view LibraryReason(lxw_error error) {
  switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return texts::kReasonMemory;
    case LXW_ERROR_CREATING_XLSX_FILE:
      return texts::kReasonCreateFile;
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
      return texts::kReasonTempFile;
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
      return texts::kReasonZip;
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
      return texts::kReasonTooLong;
    default:
      return {};
  }
}

std::string Reason(lxw_error error) {
  const std::string_view known = LibraryReason(error);
  if (!known.empty()) return std::string(known);
  return FillText(texts::kReasonOther, {std::to_string(static_cast<int>(error))});
}

// Joins the step and the reason into one text: kStepText with a failed allocation gives "falha ao
// gravar um texto (memória insuficiente)".
void Check(lxw_error error, std::string_view step) {
  if (error != LXW_NO_ERROR) {
    throw Exception(FillText(texts::kStepFailed, {step, Reason(error)}));
  }
}

// One set of formats serves all the sheets. The workbook owns them, so the pointers For returns
// must not be used once it is closed.
class Formats {
 public:
  explicit Formats(lxw_workbook* wb) {
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_bottom(header, LXW_BORDER_THIN);
    lxw_format* title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_font_size(title, 14);
    lxw_format* number = workbook_add_format(wb);
    format_set_num_format(number, "0.00");
    lxw_format* hours = workbook_add_format(wb);
    format_set_num_format(hours, "[h]:mm:ss");
    lxw_format* percent = workbook_add_format(wb);
    // The value is already 0..100, so the percent sign is quoted as plain text: 12.5 shows as
    // 12.5%. Unquoted, it would make the spreadsheet multiply by 100 and show 1250.0%.
    format_set_num_format(percent, "0.0\"%\"");
    formats_ = {{Style::Text, nullptr},  {Style::Header, header}, {Style::Title, title},
                {Style::Number, number}, {Style::Hours, hours},   {Style::Percent, percent}};
  }
  // Throws std::out_of_range for a style the map lacks, so a new Style needs an entry in the
  // constructor.
  lxw_format* For(Style s) const { return formats_.at(s); }

 private:
  std::map<Style, lxw_format*> formats_;
};

// 36 hours become 1.5, which "[h]:mm:ss" shows as 36:00:00. Formula results pass here too, so that
// a stored sum has the unit of the cells it adds.
double Stored(const Cell& c, double value) {
  return c.style == Style::Hours ? value / kHoursPerDay : value;
}

void WriteCell(lxw_worksheet* ws, int r, int col, const Cell& c, const Formats& f) {
  const auto row = static_cast<lxw_row_t>(r);
  const auto column = static_cast<lxw_col_t>(col);
  lxw_format* format = f.For(c.style);
  if (!c.formula.empty()) {
    // A formula whose value is empty or a text is stored with the result 0.
    const double* result = std::get_if<double>(&c.value);
    Check(worksheet_write_formula_num(ws, row, column, XmlAllowedText(c.formula).c_str(), format,
                                      result ? Stored(c, *result) : 0.0),
          texts::kStepFormula);
  } else if (const auto* text = std::get_if<std::string>(&c.value)) {
    Check(worksheet_write_string(ws, row, column, CellXmlText(*text).c_str(), format),
          texts::kStepText);
  } else if (const auto* number = std::get_if<double>(&c.value)) {
    Check(worksheet_write_number(ws, row, column, Stored(c, *number), format), texts::kStepNumber);
  } else if (format) {
    // An empty cell is written only to carry its format, such as the line under a heading; with
    // Style::Text the format is null and the cell is left out.
    Check(worksheet_write_blank(ws, row, column, format), texts::kStepCell);
  }
}

// The series refer to cells by position and hold no values of their own: rows 2 to 4 of column 1
// become $B$3:$B$5 on this sheet. The workbook owns the chart, so nothing is freed here on
// failure.
void AddChart(lxw_workbook* wb, lxw_worksheet* ws, const Sheet& sheet, const BarChart& bars) {
  lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
  if (!chart) throw Exception(std::string(texts::kChartNotCreated));
  const char* name = sheet.name.c_str();
  const auto first = static_cast<lxw_row_t>(bars.first_row);
  const auto last = static_cast<lxw_row_t>(bars.last_row);
  const auto categories = static_cast<lxw_col_t>(bars.categories_column);
  for (int column : bars.series_columns) {
    lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
    const auto c = static_cast<lxw_col_t>(column);
    chart_series_set_categories(series, name, first, categories, last, categories);
    chart_series_set_values(series, name, first, c, last, c);
    chart_series_set_name_range(series, name, static_cast<lxw_row_t>(bars.name_row), c);
  }
  if (!bars.title.empty()) chart_title_set_name(chart, XmlAllowedText(bars.title).c_str());
  if (bars.hours_axis) chart_axis_set_num_format(chart->y_axis, "[h]:mm");
  chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
  lxw_chart_options options{};
  options.x_scale = 1.6;
  options.y_scale = 1.4;
  Check(worksheet_insert_chart_opt(ws, static_cast<lxw_row_t>(bars.anchor_row),
                                   static_cast<lxw_col_t>(bars.anchor_column), chart, &options),
        texts::kStepChart);
}

}  // namespace

// The order of declaration matters: on an exception `wb` is closed first, which may still write to
// the temporary path, and only then does `file` remove what is there. The other way round, the
// closing could leave a file behind. `tmpdir` also comes before `wb`, so its text outlives the
// workbook.
void SaveXlsx(const Workbook& book, const std::filesystem::path& path) {
  if (book.sheets.empty()) throw Exception(std::string(texts::kNoSheet));
  AtomicFile file(path);
  lxw_workbook_options options{};
  options.constant_memory = LXW_FALSE;
  // The library's own scratch files go beside the file too, not to a shared folder.
  const fs::path folder = file.Target().parent_path();
  const std::string tmpdir = folder.empty() ? "." : folder.string();
  options.tmpdir = const_cast<char*>(tmpdir.c_str());
  std::unique_ptr<lxw_workbook, WorkbookCloser> wb(
      workbook_new_opt(file.TempPath().c_str(), &options));
  if (!wb) throw Exception(std::string(texts::kWorkbookNotCreated));
  const Formats formats(wb.get());
  for (const Sheet& sheet : book.sheets) {
    // The library writes the name as it is, into parts that must stay XML.
    if (!IsXmlAllowed(sheet.name)) {
      throw Exception(FillText(texts::kSheetNameCharacter, {XmlAllowedText(sheet.name)}));
    }
    // Asked just before the sheet is added, with the earlier ones already in the workbook, so that
    // a repeated name is refused too, and with a reason.
    if (const lxw_error refused = workbook_validate_sheet_name(wb.get(), sheet.name.c_str())) {
      throw Exception(FillText(texts::kSheetNameRefused, {sheet.name, Reason(refused)}));
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), sheet.name.c_str());
    if (!ws) throw Exception(FillText(texts::kSheetNotAdded, {sheet.name}));
    for (size_t c = 0; c < sheet.column_widths.size(); ++c) {
      if (sheet.column_widths[c] > 0) {
        Check(worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                   sheet.column_widths[c], nullptr),
              texts::kStepColumn);
      }
    }
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
      for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
        WriteCell(ws, static_cast<int>(r), static_cast<int>(c), sheet.rows[r][c], formats);
      }
    }
    for (const BarChart& chart : sheet.charts) AddChart(wb.get(), ws, sheet, chart);
    if (sheet.print_on_one_page) {
      worksheet_set_landscape(ws);
      worksheet_fit_to_pages(ws, 1, 1);
    }
  }
  // workbook_close frees the workbook even when it fails, so ownership is given up first;
  // otherwise the deleter would close it a second time.
  const lxw_error closed = workbook_close(wb.release());
  // The package is put together in the close, so a failure there must throw before the rename
  // replaces the target.
  Check(closed, texts::kStepSave);
  file.Commit();
}

}  // namespace platform::sheet
