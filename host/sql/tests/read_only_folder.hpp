#pragma once
// Makes a folder unwritable for the test's length: by its mode, or, for a process that
// ignores modes (root), by the file system's immutable flag.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tenvra::sql::testing {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    ::chmod(folder_.c_str(), 0555);
    if (writable()) immutable_ = std::system(("chattr +i '" + folder_.string() + "' 2>/dev/null").c_str()) == 0;
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  ~ReadOnlyFolder() {
    if (immutable_) [[maybe_unused]]
      const int ignored = std::system(("chattr -i '" + folder_.string() + "'").c_str());
    ::chmod(folder_.c_str(), 0755);
  }
  // False when this machine offers no way to make the folder unwritable.
  bool holds() const { return !writable(); }

 private:
  bool writable() const { return ::access(folder_.c_str(), W_OK) == 0; }
  std::filesystem::path folder_;
  bool immutable_ = false;
};

}  // namespace tenvra::sql::testing
