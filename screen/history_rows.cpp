/*
 * Turns the service's answer packets into history entries, and those entries into the texts of a
 * table. ReadHistory drives the reading: it calls the page function it is given, has
 * ReadHistoryPage convert the packet, and hands the last row's number back as the start of the
 * next request. HistoryTable drives the display, combining title, headings and cells under one
 * whole_team flag so that the columns line up. No state is kept between calls.
 */
#include "screen/history_rows.h"

#include <charconv>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "protocol/result_columns.h"
#include "screen/command_helpers.h"
#include "screen/command_texts.h"

namespace screen {

namespace {

// Keeps null apart from zero: a null stays without a value and ends as an empty cell, while a
// stored 0 is printed as a number.
std::optional<double> PercentOf(const platform::Variant& v) {
  if (v.IsNull()) return std::nullopt;
  return v.AsDouble();
}

// The digits of `text` from `at`, `n` of them, as a number; nothing when any is not one.
std::optional<int> Digits(std::string_view text, size_t at, size_t n) {
  // HistoryMomentText calls this before it has checked the length, so a short text has to end
  // here, ahead of the pointer arithmetic.
  if (at + n > text.size()) return std::nullopt;
  int value = 0;
  const char* first = text.data() + at;
  const auto [end, ec] = std::from_chars(first, first + n, value);
  // from_chars stops quietly at the first character that is no digit, so "1:" would pass as 1
  // without the end check. It also accepts a minus sign, so "-5" would fill two places and read as
  // -5 without the sign check.
  if (ec != std::errc() || end != first + n || *first == '-' || *first == '+') return std::nullopt;
  return value;
}

}  // namespace

HistoryPage ReadHistoryPage(const platform::DataPacket& p) {
  namespace column = protocol::column;
  // Columns are found by name once per page, so their order in the answer does not matter, and a
  // lacking column is noticed even when the page has no rows.
  const size_t number = AnswerColumn(p, column::kNrPlanHist),
               moment = AnswerColumn(p, column::kDsMomento),
               login = AnswerColumn(p, column::kCdLogin),
               change = AnswerColumn(p, column::kTpAlteracao),
               op = AnswerColumn(p, column::kCdOperador),
               op_name = AnswerColumn(p, column::kNmOperador),
               process = AnswerColumn(p, column::kCdProcesso),
               tree = AnswerColumn(p, column::kCdArvProcess),
               name = AnswerColumn(p, column::kNmProcesso),
               before = AnswerColumn(p, column::kVrPercAntes),
               after = AnswerColumn(p, column::kVrPercDepois);
  HistoryPage page;
  page.entries.reserve(p.rows.size());
  for (const platform::Row& r : p.rows) {
    page.entries.push_back({TextOf(r[moment]), TextOf(r[login]), TextOf(r[change]), TextOf(r[op]),
                            TextOf(r[op_name]), TextOf(r[process]), TextOf(r[tree]),
                            TextOf(r[name]), PercentOf(r[before]), PercentOf(r[after])});
  }
  // HistoryEntry does not carry the history number, so it is taken from the packet here. back()
  // needs at least one row, hence the check.
  if (!p.rows.empty()) page.last = std::to_string(p.rows.back()[number].AsInt64());
  return page;
}

History ReadHistory(const std::function<platform::DataPacket(const std::string& after)>& page,
                    size_t max_pages) {
  History history;
  std::string after;
  // With pages of 200, a history of 430 changes takes three calls (200, 200, 30) and the short
  // third page ends it. Exactly 400 changes also take three, the last one empty, because a full
  // page cannot tell whether more follow.
  for (size_t n = 0; n < max_pages; ++n) {
    HistoryPage read = ReadHistoryPage(page(after));
    const size_t rows = read.entries.size();
    for (HistoryEntry& e : read.entries) history.entries.push_back(std::move(e));
    if (rows < protocol::kHistoryPageRows) return history;
    // A full page has a last row, so this text is not empty here and the next request cannot start
    // again from the first page.
    after = std::move(read.last);
  }
  // Reached only when the bound runs out with no short page seen, even if the last full page
  // happened to be the end. A max_pages of 0 also ends here, without a call.
  history.complete = false;
  return history;
}

std::string HistoryMomentText(std::string_view moment, const platform::TFormatSettings& settings) {
  // "YYYY-MM-DD hh:mm:ss±hh:mm"
  const auto year = Digits(moment, 0, 4), month = Digits(moment, 5, 2), day = Digits(moment, 8, 2),
             hour = Digits(moment, 11, 2), minute = Digits(moment, 14, 2),
             second = Digits(moment, 17, 2);
  // The size is tested first, so the fixed positions after it are indexed only in a text of 25
  // characters. The offset's digits are checked for being digits, not for their range.
  const bool shaped = moment.size() == 25 && moment[4] == '-' && moment[7] == '-' &&
                      moment[10] == ' ' && moment[13] == ':' && moment[16] == ':' &&
                      (moment[19] == '+' || moment[19] == '-') && moment[22] == ':' &&
                      Digits(moment, 20, 2) && Digits(moment, 23, 2);
  // Each part is known to be present before it is dereferenced, and the month to be 1 to 12 before
  // DaysInMonth is asked. "2024-02-30 ..." is returned unchanged, as that February has 29 days.
  if (!shaped || !year || !month || !day || !hour || !minute || !second || *month < 1 ||
      *month > 12 || *day < 1 || *day > platform::DaysInMonth(*year, *month) || *hour > 23 ||
      *minute > 59 || *second > 59 || *year < 1) {
    return std::string(moment);
  }
  // A TDateTime counts whole days, with the time as a fraction of a day, so the two are added:
  // 14:05:09 adds about 0.58691.
  const platform::TDateTime at = platform::EncodeDate(*year, *month, *day) +
                                 platform::EncodeTime(*hour, *minute, *second, 0).Value;
  // The clock time is not converted to the local zone, so the offset, from position 19 on, is kept
  // beside it.
  return platform::FormatDateTime("ddddd tt", at, settings) + " " + std::string(moment.substr(19));
}

std::string HistoryChangeText(std::string_view change) {
  if (change == "insert") return CommandText(texts::kHistoryInsert);
  if (change == "change") return CommandText(texts::kHistoryChange);
  if (change == "delete") return CommandText(texts::kHistoryDelete);
  return std::string(change);
}

// The order must match HistoryCells: eight columns with the operator, seven without. A column
// added or moved here needs the same change there.
std::vector<std::string> HistoryHeadings(bool with_operator) {
  std::vector<std::string> h{CommandText(texts::kHistoryWhen), CommandText(texts::kHistoryWho),
                             CommandText(texts::kHistoryWhat)};
  if (with_operator) h.push_back(CommandText(texts::kHeadingOperator));
  h.push_back(CommandText(texts::kHeadingProcess));
  h.push_back(CommandText(texts::kHeadingName));
  h.push_back(CommandText(texts::kHistoryBefore));
  h.push_back(CommandText(texts::kHistoryAfter));
  return h;
}

std::string HistoryOperatorText(const HistoryEntry& e) {
  return e.operator_name.empty() ? e.operator_code : e.operator_name;
}

std::vector<std::string> HistoryCells(
    const HistoryEntry& e, bool with_operator,
    const std::function<std::string(const std::string&)>& show_tree_code,
    const platform::TFormatSettings& settings) {
  // Tests whether a value is present, not whether it is zero.
  const auto percent = [&](const std::optional<double>& v) {
    return v ? platform::FloatToStr(*v, settings) : std::string();
  };
  std::vector<std::string> cells{HistoryMomentText(e.moment, settings), e.login,
                                 HistoryChangeText(e.change)};
  if (with_operator) cells.push_back(HistoryOperatorText(e));
  // Calling an empty std::function would throw, so without a formatter the stored code is shown.
  cells.push_back(e.tree_code.empty() || !show_tree_code ? e.tree_code
                                                         : show_tree_code(e.tree_code));
  cells.push_back(e.process_name);
  cells.push_back(percent(e.before));
  cells.push_back(percent(e.after));
  return cells;
}

std::string HistoryTitle(const std::string& who, const std::string& month, bool whole_team) {
  // The title has one text for both cases, so the team wording is put around `who` first;
  // HistoryEmptyText picks between two whole texts and passes `who` bare.
  return CommandText(texts::kHistoryTitle,
                     {whole_team ? CommandText(texts::kHistoryTeam, {who}) : who, month});
}

std::string HistoryEmptyText(const std::string& who, const std::string& month, bool whole_team) {
  return CommandText(whole_team ? texts::kHistoryNoneTeam : texts::kHistoryNone, {who, month});
}

platform::TableRequest HistoryTable(
    const std::string& who, const std::string& month, const std::vector<HistoryEntry>& entries,
    bool whole_team, const std::function<std::string(const std::string&)>& show_tree_code,
    const platform::TFormatSettings& settings) {
  platform::TableRequest table;
  table.title = HistoryTitle(who, month, whole_team);
  table.empty_message = HistoryEmptyText(who, month, whole_team);
  table.columns = HistoryHeadings(whole_team);
  table.rows.reserve(entries.size());
  for (const HistoryEntry& e : entries) {
    table.rows.push_back(HistoryCells(e, whole_team, show_tree_code, settings));
  }
  return table;
}

}  // namespace screen
