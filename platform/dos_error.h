#pragma once

// DOS error numbers, the way every file operation of this layer reports its outcome.

namespace platform {

enum DosError : int {
  DosOk = 0,
  DosFileNotFound = 2,
  DosPathNotFound = 3,
  DosTooManyOpenFiles = 4,
  DosAccessDenied = 5,
  DosInvalidHandle = 6,
  DosNotEnoughMemory = 8,
  DosInvalidFormat = 11,
  DosNotSameDevice = 17,
  DosNoMoreFiles = 18,
  DosSharingViolation = 32,  // the base directory is locked by another run
  DosLockViolation = 33,     // a file changed by another program while this run worked on it
  DosReadFault = 100,
  DosWriteFault = 101,
  DosFileNotOpen = 103,   // an operation on a file that is not open
  DosHeapOverflow = 203,  // the run time's code for memory that cannot be had
};

// What the failing operation was: the same errno means a read fault for a read and a write
// fault for a write, create or close.
enum class FileOperation { Open, Read, Write, Create, Close, Rename, Remove, Search, Attributes };

// The DOS number of a failure that has none of its own: 100 for Open, Read, Search and
// Attributes (the disk could not be read), 101 for the others (it could not be written).
// Each host's mapping of its own errors (detail::DosErrorOf on POSIX, windows::DosErrorOf on
// Windows) falls back on it.
constexpr DosError DosFaultOf(FileOperation operation) {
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

}  // namespace platform
