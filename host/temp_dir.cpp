/*
 * Ties a uniquely named folder to an object's lifetime: the constructor creates it through mkdtemp
 * and the destructor deletes the tree.
 */
#include "host/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "platform/core/exceptions.h"

namespace host {

TempDir::TempDir(std::string_view prefix) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer,
  // which afterwards holds the real path.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    throw platform::Exception("Cannot create a temporary folder in " + base.string() + ": " +
                              std::strerror(errno));
  }
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace host
