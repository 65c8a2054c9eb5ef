/*
 * Translates what Windows reports into DOS terms: system error codes into DosError values, and
 * file attribute flags into DOS attribute bits. Callers pass the code they took from GetLastError
 * with the failed operation and, where they have it, the path. The directory search drops an entry
 * when one of its attribute bits is among those unwanted.
 */
#include "platform/file_ops.h"
#include "platform/host_internal.h"
#include "platform/windows/windows_internal.h"

namespace platform::windows {

DosError DosErrorOf(DWORD hostError, FileOperation operation, const std::string& hostPath) {
  switch (hostError) {
    case ERROR_SUCCESS:
      return DosOk;
    case ERROR_FILE_NOT_FOUND:
      return DosFileNotFound;
    case ERROR_INVALID_NAME: {
      // A name that Windows refuses as ill-formed (a "*" or "?" in it, say) names no file: as
      // on DOS, it is not found, in a directory that is there (2) or not (3).
      if (hostPath.empty()) return DosFileNotFound;
      // For "DATA\A?B" this asks about "DATA"; a bare "A?B" has the parent ".". The call may
      // change the thread's last error, but hostError already holds the caller's code.
      const DWORD attributes = GetFileAttributesA(detail::ParentDirectory(hostPath).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return DosFileNotFound;
      }
      return DosPathNotFound;
    }
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return DosPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return DosTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    // A name that is already taken gets the same answer as a refusal.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_CANNOT_MAKE:
      return DosAccessDenied;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return DosNotEnoughMemory;
    case ERROR_NOT_SAME_DEVICE:
      return DosNotSameDevice;
    case ERROR_NO_MORE_FILES:
      return DosNoMoreFiles;
    case ERROR_SHARING_VIOLATION:
      return DosSharingViolation;
    case ERROR_LOCK_VIOLATION:
      return DosLockViolation;
    default:
      break;
  }
  // Only codes without a case above get here, and only here does the operation decide the result.
  return DosFaultOf(operation);
}

std::uint8_t DosAttributes(DWORD windowsAttributes, const std::string& name) {
  std::uint8_t attributes = 0;
  if ((windowsAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) attributes |= AttrDirectory;
  if ((windowsAttributes & FILE_ATTRIBUTE_READONLY) != 0) attributes |= AttrReadOnly;
  if ((windowsAttributes & FILE_ATTRIBUTE_SYSTEM) != 0) attributes |= AttrSystem;
  if ((windowsAttributes & FILE_ATTRIBUTE_ARCHIVE) != 0) attributes |= AttrArchive;
  // Either the flag or the name is enough to hide an entry.
  if ((windowsAttributes & FILE_ATTRIBUTE_HIDDEN) != 0 || detail::IsHiddenName(name)) {
    attributes |= AttrHidden;
  }
  return attributes;
}

}  // namespace platform::windows
