#pragma once

#include <string>
#include <vector>

// The files a run reads, known by the file each one is (device and inode; volume and file
// index on Windows), never by the name that leads there. A file that the run writes is opened
// only when it is none of them: a log that is a link, or a second name, of a base (or of the
// configuration) would otherwise be emptied by the run's first entry, and the base with it.

namespace platform {

class FilesRead;
namespace detail {
// True when the file open as fd, by the entry hostPath, is one of filesRead, each name and
// pattern looked at anew.
bool IsReadByRun(const FilesRead& filesRead, int fd, const std::string& hostPath);
}  // namespace detail

class FilesRead {
 public:
  // The file that dosName leads to (symbolic links followed), found by the program's name
  // rules, as it is when a writer opens its file.
  void AddName(std::string dosName);
  // Every file that a directory search for dosPattern finds (its last component may hold "*"
  // and "?"; hidden and read-only entries too), as they are when a writer opens its file: the
  // repair replaces a base by a new file, and that is the one the base's name then leads to.
  void AddPattern(std::string dosPattern);

 private:
  friend bool detail::IsReadByRun(const FilesRead& filesRead, int fd, const std::string& hostPath);

  std::vector<std::string> names_;
  std::vector<std::string> patterns_;
};

}  // namespace platform
