#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/directory_lock.h"
#include "platform/dos_error.h"
#include "platform/host_internal.h"
#include "platform/run_end.h"

// The directory lock on POSIX: flock(2) on an open descriptor of the directory itself, which the
// system gives up when the descriptor closes, however the process ends.

namespace platform {

void DirectoryLock::GiveUp(int held) {
  // Closing the only descriptor of the open directory gives its lock up.
  ::close(held);
}

DirectoryLock::Outcome DirectoryLock::Lock(const std::string& path, LockKind kind,
                                           std::string_view dosDirectory) {
  // O_DIRECTORY: anything but a directory is refused before it is opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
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
      RuntimeError(detail::DosErrorOf(error, FileOperation::Open), "locking", dosDirectory);
  }
}

}  // namespace platform
