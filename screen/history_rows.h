// The plan history as the planner reads it: the rows of GetHistPlanEquip's pages, read
// to the end within a bound, and their cells as the view "Histórico de alterações" and
// the export's history sheet show them. Pure functions; the screen's command
// (sbtHistoricoClick) and the export gather the pages from the service.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/format.h"
#include "platform/core/packet.h"
#include "platform/ui/dialogs.h"

namespace screen {

// One change of a plan line, as the service recorded it.
struct HistoryEntry {
  std::string moment;  // the service's clock: "2024-03-15 14:05:09-03:00"
  std::string login;   // the account, or "local"
  std::string change;  // "insert", "change" or "delete"
  std::string operator_code;
  std::string operator_name;  // as it was when written; may be empty
  std::string process_code;
  std::string tree_code;  // stored, without the picture
  std::string process_name;
  std::optional<double> before;  // none for an insert
  std::optional<double> after;   // none for a delete
};

// The rows of one page in the order given, and the history number (NRPLANHIST) of its
// last row as the text the next page's request takes (empty for an empty page). Throws
// platform::Exception naming a column the answer lacks.
struct HistoryPage {
  std::vector<HistoryEntry> entries;
  std::string last;
};
HistoryPage ReadHistoryPage(const platform::DataPacket& packet);

// The most pages one reading asks for: 50 pages of 200 changes.
inline constexpr size_t kMaxHistoryPages = 50;

// Every page through `page` (given the number the page must be older than, empty for
// the first), newest first, until a page shorter than protocol::kHistoryPageRows or
// `max_pages` pages. `complete` is false when the bound stopped the reading after a
// full page: older changes may be left out. The failure of a page propagates.
struct History {
  std::vector<HistoryEntry> entries;
  bool complete = true;
};
History ReadHistory(const std::function<platform::DataPacket(const std::string& after)>& page,
                    size_t max_pages = kMaxHistoryPages);

// "15/03/2024 14:05:09 -03:00": the moment in the locale's short date and long time,
// with the service's offset. A text not of the stored form is shown as it is.
std::string HistoryMomentText(std::string_view moment, const platform::TFormatSettings& settings);

// "inclusão", "alteração", "exclusão" for the stored "insert", "change", "delete";
// anything else as it is.
std::string HistoryChangeText(std::string_view change);

// The columns: when, who, what, the operator (only `with_operator`), the process's tree
// code and name, the percentage before and after.
std::vector<std::string> HistoryHeadings(bool with_operator);

// The operator as a cell shows it: the name recorded, else the code.
std::string HistoryOperatorText(const HistoryEntry& e);

// One row's cells under HistoryHeadings(with_operator): percentages as the plan grid
// shows them (the locale's decimal separator), empty where there is none;
// `show_tree_code` shows a tree code with its picture.
std::vector<std::string> HistoryCells(
    const HistoryEntry& e, bool with_operator,
    const std::function<std::string(const std::string&)>& show_tree_code,
    const platform::TFormatSettings& settings);

// The history of `who` in `month` ("Março/2024"): `who` is the operator's name, or with
// `whole_team` the team ("0000000012 - Montagem").
//   HistoryTitle: "Histórico de alterações - Ana - Março/2024",
//     "Histórico de alterações - equipe 0000000012 - Montagem - Março/2024".
//   HistoryEmptyText: what an empty history says instead of its rows.
std::string HistoryTitle(const std::string& who, const std::string& month, bool whole_team);
std::string HistoryEmptyText(const std::string& who, const std::string& month, bool whole_team);

// The view of `entries`: HistoryTitle, the columns of HistoryHeadings (the operator's
// with `whole_team`), a row an entry in their order, and HistoryEmptyText.
platform::TableRequest HistoryTable(
    const std::string& who, const std::string& month, const std::vector<HistoryEntry>& entries,
    bool whole_team, const std::function<std::string(const std::string&)>& show_tree_code,
    const platform::TFormatSettings& settings);

}  // namespace screen
