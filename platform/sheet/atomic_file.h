// Writing a file in place of another without ever leaving a partial one: the
// writers of this folder write a temporary file beside the target and rename it over
// the target when it is complete.
#pragma once

#include <filesystem>

namespace platform::sheet {

class AtomicFile {
 public:
  // Creates the temporary file beside the file `target` names (empty). A symbolic link
  // at `target` is followed to the file it names, existing or not, so that the file is
  // written through the link and the link stays. Throws platform::Exception with the
  // system's reason when it cannot be created there, and for a path that names no file
  // (empty, ending in "/", "." or "..").
  explicit AtomicFile(const std::filesystem::path& target);
  // Removes the temporary file unless Commit ran.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // The file written on Commit: the target, its links followed.
  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& TempPath() const { return temp_; }
  // Renames the temporary file over the target. Throws platform::Exception (the
  // temporary file then goes in the destructor).
  void Commit();

 private:
  // `path` with the symbolic links of its last part followed.
  static std::filesystem::path Resolve(const std::filesystem::path& path);

  std::filesystem::path target_;
  std::filesystem::path temp_;
  bool committed_ = false;
};

}  // namespace platform::sheet
