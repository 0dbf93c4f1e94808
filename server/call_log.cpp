#include "server/call_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace server {

std::string CallLog::Safe(std::string_view text, size_t max, bool blanks) {
  std::string out;
  AppendSafe(out, text, max, blanks);
  return out;
}

void CallLog::AppendSafe(std::string& out, std::string_view text, size_t max, bool blanks) {
  const size_t n = std::min(text.size(), max);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c > 0x20 || (blanks && c == 0x20)) && c < 0x7f && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  if (text.size() > max) out += "...";
}

namespace {

// "YYYY-MM-DDTHH:MM:SS." of the last second a line was stamped in on this thread: the
// calendar is worked out once a second, not once a line.
struct SecondStamp {
  long long second = -1;
  char text[64] = {};
};
thread_local SecondStamp last_second;

}  // namespace

void CallLog::Write(std::string_view text) {
  if (!out_) return;
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  const long long second = ms / 1000;
  if (second != last_second.second) {
    const std::time_t secs = static_cast<std::time_t>(second);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    std::snprintf(last_second.text, sizeof last_second.text, "%04d-%02d-%02dT%02d:%02d:%02d.",
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    last_second.second = second;
  }
  const int millis = static_cast<int>(ms % 1000);
  const char stamp[] = {static_cast<char>('0' + millis / 100),
                        static_cast<char>('0' + millis / 10 % 10),
                        static_cast<char>('0' + millis % 10), 'Z', ' '};
  std::unique_lock lock(mutex_);
  constexpr size_t kMaxPending = 1 << 20;
  taken_.wait(lock, [this] { return pending_.size() < kMaxPending; });
  pending_.append(last_second.text);
  pending_.append(stamp, sizeof stamp);
  pending_.append(text);
  pending_.push_back('\n');
  if (writing_) return;  // the writer at work takes this line too
  writing_ = true;
  while (!pending_.empty()) {
    // The two buffers trade places, so neither is allocated again once grown.
    batch_.clear();
    batch_.swap(pending_);
    lock.unlock();
    taken_.notify_all();
    std::fwrite(batch_.data(), 1, batch_.size(), out_);
    std::fflush(out_);
    lock.lock();
  }
  writing_ = false;
}

}  // namespace server
