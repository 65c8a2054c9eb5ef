#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/directory_lock.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/run_end.h"

namespace platform {

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DirectoryLock::~DirectoryLock() { Release(); }

void DirectoryLock::Release() {
  // Closing the only descriptor of the open directory gives its lock up.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

DirectoryLock::Outcome DirectoryLock::Take(std::string_view dosDirectory, LockKind kind) {
  Release();
  const std::string path = dosDirectory.empty() ? std::string(".") : HostPath(dosDirectory);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that cannot be opened is reported by what the run does with it next (a base
  // file that cannot be opened, no base file found), exactly as without locks.
  if (fd < 0) return Outcome::NotLockable;
  const int operation = (kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  int rc = 0;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    fd_ = fd;
    return Outcome::Held;
  }
  const int error = errno;
  ::close(fd);
  switch (error) {
    case EWOULDBLOCK:
      return Outcome::InUse;
    case EBADF:
    case ENOLCK:
    case EOPNOTSUPP:
    case EINVAL:
      return Outcome::NotLockable;
    default:
      RuntimeError(DosErrorFromErrno(error, FileOperation::Open), "locking", dosDirectory);
  }
}

}  // namespace platform
