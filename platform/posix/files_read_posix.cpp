#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host_internal.h"

namespace platform::detail {

namespace {

FileKey KeyOf(const struct stat& status) {
  return FileKey{static_cast<std::uint64_t>(status.st_dev),
                 static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

DosError KeyOfNamedFile(const std::string& hostPath, FileKey& key) {
  struct stat status {};
  if (::stat(hostPath.c_str(), &status) != 0) {
    return DosErrorOf(errno, FileOperation::Attributes, hostPath);
  }
  key = KeyOf(status);
  return DosOk;
}

DosError KeyOfOpenFile(int fd, FileKey& key, std::uint64_t& names) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return DosErrorOf(errno, FileOperation::Attributes);
  key = KeyOf(status);
  names = static_cast<std::uint64_t>(status.st_nlink);
  return DosOk;
}

bool IsLinkEntry(const std::string& hostPath) {
  struct stat status {};
  return ::lstat(hostPath.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

DosError EmptyOpenFile(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return DosErrorOf(errno, FileOperation::Create);
  if (!S_ISREG(status.st_mode)) return DosOk;
  return ::ftruncate(fd, 0) == 0 ? DosOk : DosErrorOf(errno, FileOperation::Create);
}

}  // namespace platform::detail
