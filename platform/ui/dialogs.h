// Dialog services the model and the layers above use to talk to the user: messages,
// the standard error display, a yes/no confirmation, the modal search list, a read-only
// table, the save-file dialog and the wait animation. Every back end implements them; the headless
// one answers from a script.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class MessageKind { Error, Warning, Information };

// What a table of rows shows, to choose from (a search list) or only to read: a title,
// column headings and the rows' cell texts, each row as many cells as there are
// headings.
struct TableRequest {
  std::string title;
  std::string empty_message;  // shown instead of the table when there are no rows
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  // A small line chart above a read-only table, drawn by the back ends that draw (the
  // desktop host's): a line a series, a point a row at the row's first cell,
  // chart_values[series][row]; none while chart_series is empty. Values are hours when
  // chart_hours.
  std::vector<std::string> chart_series = {};
  std::vector<std::vector<double>> chart_values = {};
  bool chart_hours = false;
};
using SearchListRequest = TableRequest;

// What a save-file dialog offers: its title, the file name proposed, and the kinds of
// file the user may choose, each a description and its patterns ("*.xlsx").
struct SaveFileRequest {
  struct Filter {
    std::string description;
    std::string patterns;  // blank-separated
  };
  std::string title;
  std::string suggested_name;
  std::vector<Filter> filters;  // the first is the default
  // Appended (with a dot) to a name the user gives without any suffix.
  std::string default_suffix;
};

class DialogService {
 public:
  virtual ~DialogService() = default;

  // A message to the user (modal until acknowledged).
  virtual void ShowMessage(MessageKind kind, const std::string& text) = 0;

  // The standard error display: an exception that reached the application.
  virtual void ShowError(const std::string& text) = 0;

  // A yes/no question; true for yes.
  virtual bool Confirm(const std::string& text) = 0;

  // Shows the list modally; the index of the chosen row, or nothing when the user
  // cancelled. May throw when the answer cannot be given (a scripted answer naming a
  // row the list does not have).
  virtual std::optional<size_t> SearchList(const SearchListRequest& request) = 0;

  // Shows the rows for reading only, modally until the user closes it; with no rows,
  // the request's empty message instead. Chooses and changes nothing.
  virtual void ShowTable(const TableRequest& request) = 0;

  // Asks where to save a file; the path the user chose, or nothing when cancelled.
  // Writes nothing itself.
  virtual std::optional<std::string> SaveFileName(const SaveFileRequest& request) = 0;

  // Shows the wait animation of the given kind until HideWait. Calls do not nest here:
  // counting showings, if wanted, is the caller's business.
  virtual void ShowWait(int kind) = 0;
  virtual void HideWait() = 0;
};

}  // namespace platform
