/*
 * Keeps drawing calls and dialogs in memory instead of showing them. Each control gets its own
 * RecordingCanvas on first request, dropped when the component is destroyed. Dialogs return at
 * once, so their answers must be queued beforehand; they are used up oldest first. Every dialog
 * adds to records_, which nothing here empties, while messages, errors, questions and tables also
 * wait in queues of their own until taken.
 */
#include "platform/ui/headless.h"

#include "platform/core/exceptions.h"
#include "platform/ui/control.h"

namespace platform {

void RecordingCanvas::FillRect(const TRect& rect, const TBrush& brush) {
  CanvasOp op;
  op.kind = CanvasOp::Kind::FillRect;
  op.rect = rect;
  op.brush = brush;
  ops_.push_back(std::move(op));
}

void RecordingCanvas::TextRect(const TRect& rect, int x, int y, std::string_view text,
                               const TFont& font, const TBrush& brush) {
  CanvasOp op;
  op.kind = CanvasOp::Kind::TextRect;
  op.rect = rect;
  op.x = x;
  op.y = y;
  // Copied, because the view need not outlive the call.
  op.text = std::string(text);
  op.font = font;
  op.brush = brush;
  ops_.push_back(std::move(op));
}

void HeadlessBackend::FocusChanged(TCustomForm&, TWinControl*) {}

void HeadlessBackend::CursorChanged(int cursor) { cursors_.push_back(cursor); }

// Canvases are keyed by address; a later component at the same address would otherwise inherit
// these calls.
void HeadlessBackend::ComponentDestroying(TComponent& component) { canvases_.erase(&component); }

// Creates the canvas on first use. Map entries do not move, so the pointer holds until
// ComponentDestroying erases the entry; ClearCanvas only empties it.
CanvasSink* HeadlessBackend::CanvasFor(TControl& control) { return &canvases_[&control]; }

const std::vector<CanvasOp>& HeadlessBackend::CanvasOps(const TControl& control) const {
  // Static, so the returned reference stays valid for a control without a canvas; looking does not
  // create one.
  static const std::vector<CanvasOp> kNone;
  auto it = canvases_.find(&control);
  return it == canvases_.end() ? kNone : it->second.Ops();
}

void HeadlessBackend::ClearCanvas(const TControl& control) {
  auto it = canvases_.find(&control);
  if (it != canvases_.end()) it->second.Clear();
}

void HeadlessDialogs::ShowMessage(MessageKind kind, const std::string& text) {
  DialogRecord r;
  r.kind = DialogRecord::Kind::Message;
  r.message_kind = kind;
  r.text = text;
  records_.push_back(std::move(r));
  messages_.push_back(text);
}

void HeadlessDialogs::ShowError(const std::string& text) {
  DialogRecord r;
  r.kind = DialogRecord::Kind::Error;
  r.message_kind = MessageKind::Error;
  r.text = text;
  records_.push_back(std::move(r));
  errors_.push_back(text);
}

bool HeadlessDialogs::Confirm(const std::string& text) {
  bool yes = false;
  // With yes and no queued, three questions get yes, no and no.
  if (!confirms_.empty()) {
    yes = confirms_.front();
    confirms_.pop_front();
  }
  DialogRecord r;
  r.kind = DialogRecord::Kind::Confirm;
  r.text = text;
  r.answer = yes ? "yes" : "no";
  records_.push_back(std::move(r));
  questions_.push_back(text);
  return yes;
}

std::optional<size_t> HeadlessDialogs::SearchList(const SearchListRequest& request) {
  last_search_ = request;
  std::optional<size_t> row;
  // A queued empty answer is used up and cancels, just as an empty queue does.
  if (!searches_.empty()) {
    row = searches_.front();
    searches_.pop_front();
  }
  DialogRecord r;
  r.kind = DialogRecord::Kind::Search;
  r.text = request.title;
  // Recorded counting from 1, while the returned index counts from 0: index 0 is noted as "1".
  r.answer = row ? std::to_string(*row + 1) : "cancel";
  records_.push_back(std::move(r));
  // Checked after recording, so the dialog stays in Records and its answer is used up even when
  // this throws. With 3 rows, index 3 is refused and named as row 4.
  if (row && *row >= request.rows.size()) {
    throw Exception("The search list \"" + request.title + "\" has " +
                    std::to_string(request.rows.size()) + " rows; the answer chose row " +
                    std::to_string(*row + 1));
  }
  return row;
}

std::optional<std::string> HeadlessDialogs::SaveFileName(const SaveFileRequest& request) {
  std::optional<std::string> path;
  if (!saves_.empty()) {
    path = std::move(saves_.front());
    saves_.pop_front();
  }
  DialogRecord r;
  r.kind = DialogRecord::Kind::Save;
  r.text = request.title;
  r.answer = path ? *path : "cancel";
  records_.push_back(std::move(r));
  return path;
}

void HeadlessDialogs::ShowTable(const TableRequest& request) {
  DialogRecord r;
  r.kind = DialogRecord::Kind::Table;
  r.text = request.title;
  records_.push_back(std::move(r));
  // Keeps a copy of the whole request; the record holds only its title.
  tables_.push_back(request);
}

std::optional<TableRequest> HeadlessDialogs::TakeTable() {
  if (tables_.empty()) return std::nullopt;
  TableRequest t = std::move(tables_.front());
  tables_.pop_front();
  return t;
}

void HeadlessDialogs::ShowWait(int kind) {
  // Showings do not nest: one HideWait ends any number of them, leaving the kind and the count as
  // they were.
  wait_visible_ = true;
  wait_kind_ = kind;
  ++wait_showings_;
}

void HeadlessDialogs::HideWait() { wait_visible_ = false; }

std::optional<std::string> HeadlessDialogs::TakeMessage() {
  if (messages_.empty()) return std::nullopt;
  std::string m = std::move(messages_.front());
  messages_.pop_front();
  return m;
}

std::optional<std::string> HeadlessDialogs::TakeError() {
  if (errors_.empty()) return std::nullopt;
  std::string m = std::move(errors_.front());
  errors_.pop_front();
  return m;
}

std::optional<std::string> HeadlessDialogs::TakeQuestion() {
  if (questions_.empty()) return std::nullopt;
  std::string q = std::move(questions_.front());
  questions_.pop_front();
  return q;
}

// Queued answers, Records and the last search request are kept.
void HeadlessDialogs::ClearPending() {
  messages_.clear();
  questions_.clear();
  errors_.clear();
  tables_.clear();
}

}  // namespace platform
