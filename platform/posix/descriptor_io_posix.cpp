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

// Opens path with flags, without waiting: an open of a FIFO or of a device waits for the other
// side otherwise, for ever if none comes. Gives the descriptor, or -1 with errno set.
int OpenWithoutWaiting(const std::string& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
    // Broken off by a signal that ends the run, it is not tried again.
    if (fd >= 0 || errno != EINTR || RecordedSignal() != 0) return fd;
  }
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

// The DOS number of a failed open: ENXIO is what a socket, or a FIFO without a reader opened
// for writing, gives an open that does not wait, and is refused as they are.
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
  fd = OpenWithoutWaiting(found.path, O_RDONLY);
  if (fd < 0) return OpenFailure(errno, found.path, found.refused, FileOperation::Open);
  return KeepAsFile(fd, FileOperation::Open);
}

DosError RequirePlainFile(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return DosErrorOf(errno, FileOperation::Open);
  return S_ISREG(status.st_mode) ? DosOk : DosAccessDenied;
}

DosError OpenToWrite(const std::string& hostPath, WriteStart start, int& fd) {
  fd = OpenWithoutWaiting(
      hostPath, start == WriteStart::Emptied ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_APPEND);
  if (fd < 0) return OpenFailure(errno, hostPath, false, FileOperation::Create);
  return KeepAsFile(fd, FileOperation::Create);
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
