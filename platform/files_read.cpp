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

bool IsReadByRun(const FilesRead& filesRead, int fd) {
  FileKey written;
  if (KeyOfOpenFile(fd, written) != DosOk) return false;
  const auto isWritten = [&](std::string_view dosName) {
    FileKey read;
    return KeyOfNamedFile(Resolve(dosName).path, read) == DosOk && read == written;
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
