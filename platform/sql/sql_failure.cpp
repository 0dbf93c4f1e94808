/*
 * Turns the database's own words for a failure into a reason for the planner, and passes text for
 * the log to one shared sink. The reason comes from a case-sensitive substring search through an
 * ordered table. Setting the sink and calling it take the same mutex.
 */
#include "platform/sql/sql_failure.h"

#include <array>
#include <mutex>
#include <utility>

#include "platform/core/user_text.h"
#include "platform/sql/sql_texts.h"

namespace platform {
namespace {

struct Sign {
  std::string_view words;  // as SQLite, PostgreSQL or this layer write them
  std::string_view reason;
};

// First match wins: a lost connection is said before what the statement met.
constexpr std::array kSigns{
    Sign{"connection to the database was lost", sql_texts::kReasonLost},
    Sign{"server closed the connection", sql_texts::kReasonLost},
    Sign{"no connection to the server", sql_texts::kReasonLost},
    Sign{"database is locked", sql_texts::kReasonBusy},
    Sign{"database table is locked", sql_texts::kReasonBusy},
    Sign{"no such table", sql_texts::kReasonMissing},
    Sign{"no such column", sql_texts::kReasonMissing},
    Sign{"does not exist", sql_texts::kReasonMissing},
    Sign{"permission denied", sql_texts::kReasonDenied},
};

std::mutex log_mutex;
std::function<void(const std::string&)> log_sink;

}  // namespace

std::string_view FailureReason(std::string_view detail) {
  for (const Sign& s : kSigns) {
    if (detail.find(s.words) != std::string_view::npos) return s.reason;
  }
  // Also the answer for an empty `detail`, which contains none of the words above.
  return sql_texts::kReasonOther;
}

std::string LookupFailureText(std::string_view detail) {
  return FillText(sql_texts::kLookupFailed, {FailureReason(detail)});
}

void SetDatabaseFailureLog(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(log_mutex);
  log_sink = std::move(sink);
}

void LogDatabaseFailure(const std::string& what) {
  // The sink runs under this lock, so it must not call this function or SetDatabaseFailureLog:
  // std::mutex is not recursive.
  std::lock_guard lock(log_mutex);
  if (log_sink) log_sink(what);
}

}  // namespace platform
