#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_error.h"
#include "platform/ending_signals.h"
#include "platform/host_internal.h"

namespace platform::detail {

namespace {

// Opens path with flags, without waiting: an open of a device may wait for the other side
// otherwise (a line's carrier), for ever if none comes. What path leads to is looked at first:
// a FIFO, a socket or a directory is refused (5) without ever being opened, for an open of a
// FIFO would release the program blocked at its other end, which would then write into a pipe
// that nobody reads. What is opened is never made the run's controlling terminal. The look
// takes no descriptor, so that a run near its limit of open files opens what it could open
// before; what the name came to lead to meanwhile is looked at once open (KeepAsFile). Gives
// the descriptor, or -1 with dosError set (to 0 where errno tells, as from ::open).
int OpenLookedAt(const std::string& path, int flags, DosError& dosError) {
  dosError = DosOk;
  struct stat looked {};
  if (::stat(path.c_str(), &looked) != 0) return -1;
  if (S_ISDIR(looked.st_mode) || S_ISFIFO(looked.st_mode) || S_ISSOCK(looked.st_mode)) {
    dosError = DosAccessDenied;
    return -1;
  }
  int fd = -1;
  for (;;) {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Broken off by a signal that ends the run, it is not tried again.
    if (fd >= 0 || errno != EINTR || RecordedSignal() != 0) break;
  }
  return fd;
}

// Keeps what the name stands for where the run may read or write it as a file: a FIFO or a
// socket is another program's channel, which a read waits on for ever or which never ends, and
// is refused (5); a character device such as /dev/null is kept. O_NONBLOCK then comes off
// again, so that reads and writes wait as they should: it is this open's own, never that of a
// descriptor the run was given. Closes fd on failure; gives a DOS number.
DosError KeepAsFile(int& fd, FileOperation operation) {
  struct stat status {};
  DosError result = DosOk;
  if (fstat(fd, &status) != 0) {
    result = DosErrorOf(errno, operation);
  } else if (S_ISDIR(status.st_mode)) {
    result = DosAccessDenied;  // a directory where a file is wanted
  } else if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    result = DosAccessDenied;
  } else {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      result = DosErrorOf(errno, operation);
    }
  }
  if (result != DosOk) {
    ::close(fd);
    fd = -1;
  }
  return result;
}

// The DOS number of a failed open: ENXIO is what a device without its driver gives, and a
// socket or a FIFO without a reader that the name came to lead to meanwhile; they are refused
// as the others are.
DosError OpenFailure(int error, const std::string& hostPath, bool refused,
                     FileOperation operation) {
  if (error == ENXIO) return DosAccessDenied;
  // Not found where the system would not show a directory that had to be searched: the file
  // may be there, and the refusal is what the user must hear of.
  if (error == ENOENT && refused) return DosAccessDenied;
  return DosErrorOf(error, operation, hostPath);
}

}  // namespace

DosError OpenToRead(const Resolution& found, int& fd) {
  DosError refusal = DosOk;
  fd = OpenLookedAt(found.path, O_RDONLY, refusal);
  if (refusal != DosOk) return refusal;
  if (fd < 0) return OpenFailure(errno, found.path, found.refused, FileOperation::Open);
  return KeepAsFile(fd, FileOperation::Open);
}

DosError RequirePlainFile(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return DosErrorOf(errno, FileOperation::Open);
  return S_ISREG(status.st_mode) ? DosOk : DosAccessDenied;
}

DosError OpenToWrite(const std::string& hostPath, WriteStart start, int& fd) {
  DosError refusal = DosOk;
  fd = OpenLookedAt(hostPath, start == WriteStart::Emptied ? O_WRONLY : O_WRONLY | O_APPEND,
                    refusal);
  if (refusal != DosOk) return refusal;
  if (fd < 0 && errno == ENOENT && start == WriteStart::Emptied) {
    // Nothing there to look at (or a symbolic link that leads nowhere yet): the file is made.
    for (;;) {
      fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
      if (fd >= 0 || errno != EINTR || RecordedSignal() != 0) break;
    }
  }
  if (fd < 0) return OpenFailure(errno, hostPath, false, FileOperation::Create);
  if (DosError kept = KeepAsFile(fd, FileOperation::Create); kept != DosOk) return kept;
  // Emptied only once it is known what is open.
  if (start == WriteStart::AtEnd) return DosOk;
  if (DosError emptied = EmptyOpenFile(fd); emptied != DosOk) {
    ::close(fd);
    fd = -1;
    return emptied;
  }
  return DosOk;
}

long long ReadOnce(int fd, char* into, std::size_t size, DosError& dosError) {
  for (;;) {
    const ssize_t got = ::read(fd, into, size);
    if (got >= 0) return got;
    if (errno != EINTR || RecordedSignal() != 0) {
      dosError = DosErrorOf(errno, FileOperation::Read);
      return -1;
    }
  }
}

std::int64_t SeekDescriptor(int fd, std::int64_t offset, SeekFrom from, DosError& dosError) {
  const int whence = from == SeekFrom::Start     ? SEEK_SET
                     : from == SeekFrom::Current ? SEEK_CUR
                                                 : SEEK_END;
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (at < 0) {
    dosError = DosErrorOf(errno, FileOperation::Read);
    return -1;
  }
  return static_cast<std::int64_t>(at);
}

DosError WriteBytes(int fd, const char* data, std::size_t size) {
  const int failure = WriteAll(fd, data, size);
  return failure == 0 ? DosOk : DosErrorOf(failure, FileOperation::Write);
}

DosError SyncToDisk(int fd) {
  return ::fsync(fd) == 0 ? DosOk : DosErrorOf(errno, FileOperation::Write);
}

DosError CloseDescriptor(int fd) {
  return ::close(fd) == 0 ? DosOk : DosErrorOf(errno, FileOperation::Close);
}

}  // namespace platform::detail
