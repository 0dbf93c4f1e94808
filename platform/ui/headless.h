// The headless back end: presents nothing, records what a user would have seen.
//   HeadlessBackend  records canvas calls per control, focus and cursor changes.
//   HeadlessDialogs  records messages, errors, confirmations, search lists, read-only
//                    tables and save dialogs, answers confirmations, search lists and save dialogs
//                    from queues filled by the script, and tracks the wait animation.
// An answer waits in its queue until a dialog of its kind takes it. A dialog that finds
// no answer queued takes the answer that changes nothing: "no" for a confirmation,
// cancel for a search list and a save dialog.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/backend.h"
#include "platform/ui/dialogs.h"

namespace platform {

struct CanvasOp {
  enum class Kind { FillRect, TextRect };
  Kind kind = Kind::FillRect;
  TRect rect;
  int x = 0;
  int y = 0;
  std::string text;
  TBrush brush;
  TFont font;
};

class RecordingCanvas : public CanvasSink {
 public:
  void FillRect(const TRect& rect, const TBrush& brush) override;
  void TextRect(const TRect& rect, int x, int y, std::string_view text, const TFont& font,
                const TBrush& brush) override;

  const std::vector<CanvasOp>& Ops() const { return ops_; }
  void Clear() { ops_.clear(); }

 private:
  std::vector<CanvasOp> ops_;
};

class HeadlessBackend : public UiBackend {
 public:
  void FocusChanged(TCustomForm& form, TWinControl* focused) override;
  void CursorChanged(int cursor) override;
  void ComponentDestroying(TComponent& component) override;
  CanvasSink* CanvasFor(TControl& control) override;

  // The calls drawn on `control`'s canvas since the last ClearCanvas (empty if none).
  const std::vector<CanvasOp>& CanvasOps(const TControl& control) const;
  void ClearCanvas(const TControl& control);

  // Every cursor value set, in order.
  const std::vector<int>& CursorHistory() const { return cursors_; }

 private:
  std::map<const TComponent*, RecordingCanvas> canvases_;
  std::vector<int> cursors_;
};

struct DialogRecord {
  enum class Kind { Message, Error, Confirm, Search, Table, Save };
  Kind kind = Kind::Message;
  MessageKind message_kind = MessageKind::Information;  // for Message
  std::string text;                                     // message, question or title
  std::string answer;                                   // "yes"/"no", row number, path or "cancel"
};

class HeadlessDialogs : public DialogService {
 public:
  void ShowMessage(MessageKind kind, const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool Confirm(const std::string& text) override;
  // Takes the next search answer: a row index from 0, or nothing for cancel. An index
  // outside the list's rows throws Exception naming both.
  std::optional<size_t> SearchList(const SearchListRequest& request) override;
  // Takes the next save answer: a path, given back as it was queued, or nothing for
  // cancel.
  std::optional<std::string> SaveFileName(const SaveFileRequest& request) override;
  // Records the table and keeps it for TakeTable.
  void ShowTable(const TableRequest& request) override;
  void ShowWait(int kind) override;
  void HideWait() override;

  // Script side.
  void QueueConfirm(bool yes) { confirms_.push_back(yes); }
  void QueueSearch(std::optional<size_t> row) { searches_.push_back(row); }
  void QueueSave(std::optional<std::string> path) { saves_.push_back(std::move(path)); }

  // Everything shown, in order.
  const std::vector<DialogRecord>& Records() const { return records_; }
  // The messages and errors not yet taken by the script, oldest first; taking removes.
  std::optional<std::string> TakeMessage();
  std::optional<std::string> TakeError();
  bool HasMessage() const { return !messages_.empty(); }
  // The read-only tables shown and not yet taken, oldest first; taking removes.
  std::optional<TableRequest> TakeTable();
  // The questions of the confirmations shown and not yet taken, oldest first.
  std::optional<std::string> TakeQuestion();
  void ClearPending();

  bool WaitVisible() const { return wait_visible_; }
  int WaitKind() const { return wait_kind_; }
  // How many times the animation was shown.
  size_t WaitShowings() const { return wait_showings_; }
  const SearchListRequest* LastSearch() const { return last_search_ ? &*last_search_ : nullptr; }

 private:
  std::vector<DialogRecord> records_;
  std::deque<bool> confirms_;
  std::deque<std::optional<size_t>> searches_;
  std::deque<std::optional<std::string>> saves_;
  std::deque<std::string> questions_;
  std::deque<std::string> messages_;
  std::deque<std::string> errors_;
  std::deque<TableRequest> tables_;
  std::optional<SearchListRequest> last_search_;
  bool wait_visible_ = false;
  int wait_kind_ = 0;
  size_t wait_showings_ = 0;
};

}  // namespace platform
