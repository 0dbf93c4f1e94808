// CallLog: one line per request on a stream (standard error by default), written
// whole under a lock so lines of concurrent calls never mix. Texts that come from the
// client are escaped and cut short; argument values are never logged.
#pragma once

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

 private:
  std::FILE* out_;
  std::mutex mutex_;
};

}  // namespace server
