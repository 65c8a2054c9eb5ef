#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host_internal.h"

namespace platform::detail {

DosError KeyOfNamedFile(const std::string& hostPath, FileKey& key) {
  struct stat status {};
  if (::stat(hostPath.c_str(), &status) != 0) {
    return DosErrorOf(errno, FileOperation::Attributes, hostPath);
  }
  key =
      FileKey{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return DosOk;
}

DosError KeyOfOpenFile(int fd, FileKey& key) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return DosErrorOf(errno, FileOperation::Attributes);
  key =
      FileKey{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return DosOk;
}

DosError EmptyOpenFile(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return DosErrorOf(errno, FileOperation::Create);
  if (!S_ISREG(status.st_mode)) return DosOk;
  return ::ftruncate(fd, 0) == 0 ? DosOk : DosErrorOf(errno, FileOperation::Create);
}

}  // namespace platform::detail
