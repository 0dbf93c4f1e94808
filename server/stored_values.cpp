/*
 * Repairs a packet's cells in place, reporting a bad cell before overwriting it. The report builds
 * an identity from table, key and column, and a set guarded by the mutex decides whether a line is
 * written.
 */
#include "server/stored_values.h"

#include "planning/hours_text.h"
#include "platform/core/utf8.h"

namespace server {

using platform::Variant;

void StoredValues::Serve(platform::DataPacket& packet, std::span<const ColumnSource> sources,
                         std::string_view call_key) {
  for (auto& row : packet.rows) {
    // Cells beyond the end of `sources` pass through unchecked.
    for (size_t c = 0; c < row.size() && c < sources.size(); ++c) {
      Variant& v = row[c];
      if (v.type() == Variant::Type::String) {
        const std::string& text = v.AsString();
        if (platform::IsValidUtf8(text)) continue;
        // Reported before the replacement because the key may include this very cell; key columns
        // further left are already repaired.
        Report(sources[c], row, call_key, "a text that is not UTF-8 (served with U+FFFD)");
        v = Variant(platform::Utf8Encode(platform::Utf8Decode(text)));
      } else if (v.type() == Variant::Type::Double && !planning::IsShowableNumber(v.AsDouble())) {
        Report(sources[c], row, call_key,
               "a number that is not finite or too large (served empty)");
        v = Variant();
      }
    }
  }
}

void StoredValues::Report(const ColumnSource& source, const std::vector<Variant>& row,
                          std::string_view call_key, const char* what) {
  if (!log_) return;
  std::string key;
  if (source.call_key) key.append(call_key);
  for (int k : source.key) {
    if (!key.empty()) key.append(", ");
    // The indexes in `key` must lie within the row: nothing checks them here.
    const Variant& v = row[static_cast<size_t>(k)];
    key.append(v.type() == Variant::Type::String ? v.AsString() : v.DebugText());
  }
  const std::string table = source.table ? source.table : "(computed)";
  const std::string column = source.column ? source.column : "?";
  std::string id = table + "|" + key + "|" + column;
  {
    std::lock_guard lock(mutex_);
    // The marker below takes the size to 10,001, so later calls stop here. Real identities contain
    // "|", so the empty marker never equals one.
    if (logged_.size() > kRemembered) return;
    if (logged_.size() == kRemembered) {
      logged_.insert("");  // full: said once, then quiet
      log_->Write("bad stored values: more than " + std::to_string(kRemembered) +
                  " found; no more are logged until the server restarts");
      return;
    }
    if (!logged_.insert(std::move(id)).second) return;
  }
  // Written after the lock is released; the insert has already made this thread the only one to
  // report the identity.
  log_->Write("bad stored value: table " + table + ", key (" + CallLog::Safe(key, 200, true) +
              "), column " + column + ": " + what);
}

}  // namespace server
