// CallLog: one line per request on a stream (standard error by default), written
// whole so lines of concurrent calls never mix. Texts that come from the client are
// escaped and cut short; argument values are never logged.
//
// Lines of concurrent calls are written together: a caller that finds another writing
// leaves its line for that writer, which writes whatever has gathered before it
// returns, so a line is out by the time the Write that took it on returns; no caller
// waits for the stream while holding the lock. When the stream is slower than the
// calls (a stalled reader), callers wait once a megabyte is pending.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace server {

class CallLog {
 public:
  // `out` null discards every line. The stream must outlive the log.
  explicit CallLog(std::FILE* out = stderr) : out_(out) {}

  // Writes "<UTC time> <text>\n".
  void Write(std::string_view text);

  // A client-given text made safe for one log line: printable ASCII kept (blanks only
  // when `blanks`), anything else as \xNN, at most `max` characters of input.
  static std::string Safe(std::string_view text, size_t max = 80, bool blanks = false);
  // The same appended to `out`.
  static void AppendSafe(std::string& out, std::string_view text, size_t max = 80,
                         bool blanks = false);

 private:
  std::FILE* out_;
  std::mutex mutex_;               // guards pending_ and writing_
  std::condition_variable taken_;  // the writer took pending_
  std::string pending_;            // lines waiting for the writer
  std::string batch_;              // the lines being written; only the writer touches it
  bool writing_ = false;
};

}  // namespace server
