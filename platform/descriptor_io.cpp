/*
 * Turns POSIX descriptor calls into DOS error numbers. A descriptor opened here belongs to the
 * caller, who hands it to the other functions and finally to CloseDescriptor. An errno with no DOS
 * number of its own, such as EIO, becomes 100 for opening and reading, 101 for the rest.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_error.h"
#include "platform/host_internal.h"

namespace platform::detail {

int OpenToRead(const Resolution& found, int& fd) {
  fd = ::open(found.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error != ENOENT) return DosErrorFromErrno(error, FileOperation::Open);
    // Not found where the system would not show a directory that had to be searched: the
    // file may be there, and the refusal is what the user must hear of.
    return found.refused ? DosAccessDenied : NotFoundError(found.path);
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    // The error is picked before close, which may change errno. A failed fstat leaves status
    // zeroed, so it does not pass for a directory.
    const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    fd = -1;
    return DosErrorFromErrno(error, FileOperation::Open);
  }
  return DosOk;
}

int OpenToWrite(const std::string& hostPath, WriteStart start, int& fd) {
  // Only Emptied creates a missing file; otherwise the file must exist and each write goes to its
  // end.
  fd = start == WriteStart::Emptied
           ? ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
           : ::open(hostPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd >= 0) return DosOk;
  const int error = errno;
  return error == ENOENT ? NotFoundError(hostPath)
                         : DosErrorFromErrno(error, FileOperation::Create);
}

long long ReadOnce(int fd, char* into, std::size_t size, int& dosError) {
  for (;;) {
    const ssize_t got = ::read(fd, into, size);
    // Zero is the end of the file, and fewer bytes than size may come; dosError is set only with
    // -1.
    if (got >= 0) return got;
    if (errno != EINTR) {
      dosError = DosErrorFromErrno(errno, FileOperation::Read);
      return -1;
    }
  }
}

int WriteBytes(int fd, const char* data, std::size_t size) {
  const int failure = WriteAll(fd, data, size);
  return failure == 0 ? DosOk : DosErrorFromErrno(failure, FileOperation::Write);
}

int SyncToDisk(int fd) {
  return ::fsync(fd) == 0 ? DosOk : DosErrorFromErrno(errno, FileOperation::Write);
}

int CloseDescriptor(int fd) {
  return ::close(fd) == 0 ? DosOk : DosErrorFromErrno(errno, FileOperation::Close);
}

}  // namespace platform::detail
