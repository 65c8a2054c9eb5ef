#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/directory_search.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/file_ops.h"
#include "platform/host_internal.h"

namespace platform {
namespace {

// The kind of a directory entry, links followed: a directory, a file, or something DOS has no
// name for (a socket, a FIFO, a device, a dangling link), which a search never returns.
enum class Kind { Directory, File, Other };

Kind KindOf(int dirFd, const dirent& entry) {
  if (entry.d_type == DT_DIR) return Kind::Directory;
  if (entry.d_type == DT_REG) return Kind::File;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return Kind::Other;
  struct stat status {};
  if (fstatat(dirFd, entry.d_name, &status, 0) != 0) return Kind::Other;
  if (S_ISDIR(status.st_mode)) return Kind::Directory;
  return S_ISREG(status.st_mode) ? Kind::File : Kind::Other;
}

}  // namespace

DosError DirectorySearch::FindExactly(std::string_view name, const std::string& directory,
                                      std::uint8_t unwanted) {
  // A name without wildcards names one entry: the one it resolves to, exact case first, and
  // never its twins in other letter cases.
  const detail::Resolution entry = detail::Resolve(name);
  const std::string& path = entry.path;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // A directory that may not be read cannot say whether the name is there in another case.
    if (entry.refused || errno == EACCES) return DosAccessDenied;
    struct stat directoryStatus {};
    if (::stat(directory.c_str(), &directoryStatus) != 0 || !S_ISDIR(directoryStatus.st_mode)) {
      return DosPathNotFound;
    }
    return DosNoMoreFiles;
  }
  if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode)) return DosNoMoreFiles;
  const std::string_view entryName = LastComponent(path);
  std::uint8_t attributes = detail::IsHiddenName(entryName) ? AttrHidden : 0;
  attributes |= S_ISDIR(status.st_mode) ? AttrDirectory : AttrArchive;
  if ((attributes & unwanted) != 0 || detail::IsDotEntry(entryName)) {
    return DosNoMoreFiles;
  }
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) attributes |= AttrReadOnly;
  matches_.push_back(SearchEntry{std::string(entryName), attributes});
  next_ = 1;
  return DosOk;
}

DosError DirectorySearch::ReadMatches(const std::string& directory, bool refused,
                                      std::string_view namePattern, std::uint8_t unwanted) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    int error = errno;
    detail::ThrowIfOutOfMemory(error);
    // A directory not found where the system refused to show one on the way is refused too.
    if (error == ENOENT && refused) return DosAccessDenied;
    // What is searched for is an entry of the directory: not found, the directory is missing.
    return detail::DosErrorOf(error, FileOperation::Search,
                              directory + "/" + std::string(namePattern));
  }
  const int dirFd = dirfd(dir);
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    std::string_view name(entry->d_name);
    if (detail::IsDotEntry(name) || !MatchesPattern(namePattern, name)) continue;
    std::uint8_t attributes = detail::IsHiddenName(name) ? AttrHidden : 0;
    if ((attributes & unwanted) != 0) continue;
    Kind kind = KindOf(dirFd, *entry);
    if (kind == Kind::Other) continue;
    attributes |= kind == Kind::Directory ? AttrDirectory : AttrArchive;
    if ((attributes & unwanted) != 0) continue;
    if (faccessat(dirFd, entry->d_name, W_OK, AT_EACCESS) != 0) attributes |= AttrReadOnly;
    matches_.push_back(SearchEntry{std::string(name), attributes});
  }
  int readError = errno;
  closedir(dir);
  return readError == 0 ? DosOk : detail::DosErrorOf(readError, FileOperation::Search);
}

}  // namespace platform
