// The temporary file of the writers.
#include "platform/sheet/atomic_file.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/user_text.h"
#include "platform/sheet/sheet_texts.h"
#include "platform/sheet/workbook.h"

namespace platform::sheet {

namespace fs = std::filesystem;

namespace {

// As many links as the system itself follows in one path before it gives up.
constexpr int kMaxLinks = 40;

// The longest name a file may have in `folder`.
size_t NameMax(const fs::path& folder) {
  const long max = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<size_t>(max) : NAME_MAX;
}

// The first `bytes` bytes of `s` at most, never cut inside a UTF-8 sequence.
std::string CutBytes(const std::string& s, size_t bytes) {
  if (s.size() <= bytes) return s;
  while (bytes > 0 && (static_cast<unsigned char>(s[bytes]) & 0xC0) == 0x80) --bytes;
  return s.substr(0, bytes);
}

}  // namespace

bool NamesAFile(const fs::path& path) {
  return path.has_filename() && path.filename() != "." && path.filename() != "..";
}

fs::path AtomicFile::Resolve(const fs::path& path) {
  if (!NamesAFile(path)) {
    throw Exception(std::string(texts::kPathIsFolder));
  }
  fs::path at = path;
  for (int links = 0;; ++links) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(at, error))) return at;
    if (links == kMaxLinks) throw Exception(SystemReason(ELOOP));
    const fs::path to = fs::read_symlink(at, error);
    if (error) throw Exception(SystemReason(error.value()));
    at = to.is_absolute() ? to : at.parent_path() / to;
    if (!at.has_filename()) throw Exception(SystemReason(EISDIR));  // a link to "dir/"
  }
}

AtomicFile::AtomicFile(const fs::path& target) : target_(Resolve(target)) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = target_.parent_path();
  const std::string tail =
      "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
  // Hidden, and within the longest name the folder takes however long the target's is.
  const size_t room = NameMax(folder) - 1 - tail.size();
  temp_ = folder / ("." + CutBytes(target_.filename().string(), room) + tail);
  // Exclusive creation: never reuses or follows what is already there.
  std::FILE* f = std::fopen(temp_.c_str(), "wbx");
  if (!f) throw Exception(SystemReason(errno));
  std::fclose(f);
}

AtomicFile::~AtomicFile() {
  if (committed_) return;
  std::error_code ignored;
  fs::remove(temp_, ignored);
}

void AtomicFile::Commit() {
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) throw Exception(SystemReason(errno));
  committed_ = true;
}

}  // namespace platform::sheet
