#include "platform/files_read.h"

#include <string>
#include <utility>

#include "platform/directory_search.h"
#include "platform/dos_name.h"
#include "platform/file_ops.h"
#include "platform/host_internal.h"

namespace platform {

void FilesRead::AddName(std::string dosName) { names_.push_back(std::move(dosName)); }

void FilesRead::AddPattern(std::string dosPattern) { patterns_.push_back(std::move(dosPattern)); }

namespace detail {

bool IsReadByRun(const FilesRead& filesRead, int fd, const std::string& hostPath) {
  FileKey written;
  std::uint64_t names = 0;
  if (KeyOfOpenFile(fd, written, names) != DosOk) return false;
  // A file of one name, reached by that name itself, is reached by no other name than a link
  // or that entry: other entries need no look at their files, which is slow on some hosts.
  const bool oneEntry = names == 1 && !IsLinkEntry(hostPath);
  const std::string_view entry = EntryName(hostPath);
  const auto isWritten = [&](std::string_view dosName) {
    const std::string read = Resolve(dosName).path;
    if (oneEntry && !SameEntryName(EntryName(read), entry) && !IsLinkEntry(read)) return false;
    FileKey key;
    return KeyOfNamedFile(read, key) == DosOk && key == written;
  };
  for (const std::string& name : filesRead.names_) {
    if (isWritten(name)) return true;
  }
  constexpr std::uint8_t kEveryFile = AttrReadOnly | AttrHidden | AttrSystem | AttrArchive;
  for (const std::string& pattern : filesRead.patterns_) {
    const std::string_view directory = DirectoryPart(pattern);
    DirectorySearch search;
    for (DosError found = search.FindFirst(pattern, kEveryFile); found == DosOk;
         found = search.FindNext()) {
      if (isWritten(std::string(directory).append(search.Entry().name))) return true;
    }
  }
  return false;
}

}  // namespace detail
}  // namespace platform
