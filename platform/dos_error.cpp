#include "platform/dos_error.h"

#include <cerrno>
#include <new>

#include "platform/host_internal.h"

namespace platform {

int DosErrorFromErrno(int errnum, FileOperation operation) {
  switch (errnum) {
    case 0:
      return DosOk;
    case ENOENT:
      return DosFileNotFound;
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

int DosFaultOf(FileOperation operation) {
  switch (operation) {
    case FileOperation::Open:
    case FileOperation::Read:
    case FileOperation::Search:
    case FileOperation::Attributes:
      return DosReadFault;
    case FileOperation::Write:
    case FileOperation::Create:
    case FileOperation::Close:
    case FileOperation::Rename:
    case FileOperation::Remove:
      break;
  }
  return DosWriteFault;
}

namespace detail {

void ThrowIfOutOfMemory(int errnum) {
  if (errnum == ENOMEM) throw std::bad_alloc();
}

}  // namespace detail

}  // namespace platform
