// Stored values no check of the service let through (written with plain SQL by other
// systems), served so that one bad row never fails a whole call: a text that is not
// UTF-8 with each bad byte replaced by U+FFFD, a number that is not finite or too large
// for the screens (planning::IsShowableNumber), or a sum that overflowed, as an empty
// value in that row's column. The other rows and columns are served as they are, and
// the planner can open the bad row to correct it. Each bad value is logged once
// (table, key, column) for the administrator.
#pragma once

#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/packet.h"
#include "server/call_log.h"

namespace server {

// Where the values of a packet column come from, for the log line.
struct ColumnSource {
  const char* table = nullptr;   // null: made by the service from sound values
  const char* column = nullptr;  // as stored, or the expression summed
  std::vector<int> key;          // the packet columns whose values name the stored row
  bool call_key = false;         // the call's own key (team, month) names it first
};

class StoredValues {
 public:
  // Lines go to `log`, which must outlive this; without one nothing is logged.
  void LogTo(CallLog* log) { log_ = log; }

  // Makes every value of `packet` servable as above; `sources` parallels its fields,
  // `call_key` names what the call asked for (the team and month), for the log.
  void Serve(platform::DataPacket& packet, std::span<const ColumnSource> sources,
             std::string_view call_key);

  // The most bad values remembered as logged; past it one line says so and no more
  // are logged.
  static constexpr size_t kRemembered = 10'000;

 private:
  void Report(const ColumnSource& source, const std::vector<platform::Variant>& row,
              std::string_view call_key, const char* what);

  CallLog* log_ = nullptr;
  std::mutex mutex_;
  std::set<std::string> logged_;
};

}  // namespace server
