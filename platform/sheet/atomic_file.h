// Writing a file in place of another without ever leaving a partial one: the
// writers of this folder write a temporary file beside the target and rename it over
// the target when it is complete.
#pragma once

#include <filesystem>

namespace platform::sheet {

class AtomicFile {
 public:
  // Creates the temporary file beside `target` (empty). Throws platform::Exception
  // with the system's reason when it cannot be created there.
  explicit AtomicFile(std::filesystem::path target);
  // Removes the temporary file unless Commit ran.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::filesystem::path& TempPath() const { return temp_; }
  // Renames the temporary file over the target. Throws platform::Exception (the
  // temporary file then goes in the destructor).
  void Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  bool committed_ = false;
};

}  // namespace platform::sheet
