#include "server/call_log.h"

#include <chrono>
#include <ctime>

namespace server {

std::string CallLog::Safe(std::string_view text, size_t max, bool blanks) {
  std::string out;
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
  return out;
}

void CallLog::Write(std::string_view text) {
  if (!out_) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  std::unique_lock lock(mutex_);
  constexpr size_t kMaxPending = 1 << 20;
  taken_.wait(lock, [this] { return pending_.size() < kMaxPending; });
  pending_.append(stamp);
  pending_.append(text);
  pending_.push_back('\n');
  if (writing_) return;  // the writer at work takes this line too
  writing_ = true;
  std::string batch;
  while (!pending_.empty()) {
    batch.clear();
    batch.swap(pending_);
    lock.unlock();
    taken_.notify_all();
    std::fwrite(batch.data(), 1, batch.size(), out_);
    std::fflush(out_);
    lock.lock();
  }
  writing_ = false;
}

}  // namespace server
