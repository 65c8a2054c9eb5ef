#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "platform/dos_error.h"
#include "platform/host_internal.h"

namespace platform::detail {

DosError DosErrorOf(int hostError, FileOperation operation, const std::string& hostPath) {
  switch (hostError) {
    case 0:
      return DosOk;
    case ENOENT: {
      // The system does not say which component is missing: the entry itself (2) when its
      // directory is there, else one on the way (3).
      if (hostPath.empty()) return DosFileNotFound;
      struct stat status {};
      if (stat(ParentDirectory(hostPath).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        return DosFileNotFound;
      }
      return DosPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:  // DOS too refuses an over-long path as not found
    case ELOOP:         // a symbolic link that cannot be followed is a path that leads nowhere
      return DosPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case ETXTBSY:
    case EBUSY:
      return DosAccessDenied;
    case ENOMEM:
      return DosNotEnoughMemory;
    case EXDEV:
      return DosNotSameDevice;
    default:
      break;
  }
  return DosFaultOf(operation);
}

void ThrowIfOutOfMemory(int errnum) {
  if (errnum == ENOMEM) throw std::bad_alloc();
}

}  // namespace platform::detail
