#include <fcntl.h>
#include <io.h>

#include <string>

#include "platform/host_internal.h"
#include "platform/windows/windows_internal.h"

namespace platform {
namespace windows {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

int DescriptorFor(HANDLE handle) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) CloseHandle(handle);
  return fd;
}

DosError IdentityOf(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    return DosErrorOf(GetLastError(), FileOperation::Attributes);
  }
  identity.volume = information.dwVolumeSerialNumber;
  identity.index =
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  identity.size = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
  identity.written = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32) |
      information.ftLastWriteTime.dwLowDateTime);
  return DosOk;
}

DosError IdentityOf(const std::string& hostPath, FileIdentity& identity) {
  const HANDLE handle = CreateFileA(hostPath.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return DosErrorOf(GetLastError(), FileOperation::Attributes, hostPath);
  }
  const DosError result = IdentityOf(handle, identity);
  CloseHandle(handle);
  return result;
}

}  // namespace windows

namespace detail {

// Every handle of this host shares reading, writing and deleting with others, as POSIX
// descriptors do: the informer may go on appending to a base while it is checked, and the
// repair may put its copy in the place of a file that its own reader still has open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

namespace {

// Looks at what hostPath names without the right to read or write it, which a pipe, a console
// or a port would answer as the other side's program or device: 0 when it is a file the run may
// open (or nothing is there yet, look failing), 5 when it is anything else. look gets the
// handle of a file found (INVALID_HANDLE_VALUE otherwise), which the caller closes.
DosError LookFirst(const std::string& hostPath, HANDLE& look, DWORD& lookError) {
  look = INVALID_HANDLE_VALUE;
  lookError = ERROR_SUCCESS;
  if (windows::NamesNoDiskFile(hostPath)) return DosAccessDenied;
  look = CreateFileA(hostPath.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (look == INVALID_HANDLE_VALUE) {
    lookError = GetLastError();
    return DosOk;
  }
  const DosError kept = windows::KeptAsFile(look, hostPath);
  if (kept != DosOk) {
    CloseHandle(look);
    look = INVALID_HANDLE_VALUE;
  }
  return kept;
}

}  // namespace

DosError OpenToRead(const Resolution& found, int& fd) {
  fd = -1;
  HANDLE look = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  if (DosError kept = LookFirst(found.path, look, error); kept != DosOk) return kept;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (look != INVALID_HANDLE_VALUE) {
    // The very file looked at, for reading now; NUL is no file to open again and is opened by
    // its name (it is nothing else).
    handle = ReOpenFile(look, GENERIC_READ, kShareAll, FILE_FLAG_SEQUENTIAL_SCAN);
    if (handle == INVALID_HANDLE_VALUE && GetFileType(look) == FILE_TYPE_CHAR) {
      handle = CreateFileA(found.path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) error = GetLastError();
    CloseHandle(look);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    // Not found where the system would not show a directory on the way: the file may be
    // there, and the refusal is what the user must hear of.
    if (error == ERROR_FILE_NOT_FOUND && found.refused) return DosAccessDenied;
    return windows::DosErrorOf(error, FileOperation::Open, found.path);
  }
  // A directory cannot be opened without FILE_FLAG_BACKUP_SEMANTICS (access denied, 5), so
  // what is open here is a file.
  fd = windows::DescriptorFor(handle);
  return fd < 0 ? DosTooManyOpenFiles : DosOk;
}

DosError RequirePlainFile(int fd) {
  // A directory is never open here (see OpenToRead): a file on a disk is a plain file.
  return GetFileType(windows::HandleOf(fd)) == FILE_TYPE_DISK ? DosOk : DosAccessDenied;
}

DosError OpenToWrite(const std::string& hostPath, WriteStart start, int& fd) {
  fd = -1;
  HANDLE look = INVALID_HANDLE_VALUE;
  DWORD lookError = ERROR_SUCCESS;
  if (DosError kept = LookFirst(hostPath, look, lookError); kept != DosOk) return kept;
  // What is there is a file (or nothing yet): it is opened by its name, as the mode wants it.
  if (look != INVALID_HANDLE_VALUE) CloseHandle(look);
  const HANDLE handle =
      start == WriteStart::Emptied
          ? CreateFileA(hostPath.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr)
          // Appending only: every write goes to the end, however others write meanwhile.
          : CreateFileA(hostPath.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return windows::DosErrorOf(GetLastError(), FileOperation::Create, hostPath);
  }
  fd = windows::DescriptorFor(handle);
  return fd < 0 ? DosTooManyOpenFiles : DosOk;
}

long long ReadOnce(int fd, char* into, std::size_t size, DosError& dosError) {
  DWORD got = 0;
  const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (!ReadFile(windows::HandleOf(fd), into, wanted, &got, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the end
    dosError = windows::DosErrorOf(error, FileOperation::Read);
    return -1;
  }
  return got;
}

std::int64_t SeekDescriptor(int fd, std::int64_t offset, SeekFrom from, DosError& dosError) {
  const DWORD method = from == SeekFrom::Start     ? FILE_BEGIN
                       : from == SeekFrom::Current ? FILE_CURRENT
                                                   : FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER at{};
  if (!SetFilePointerEx(windows::HandleOf(fd), distance, &at, method)) {
    dosError = windows::DosErrorOf(GetLastError(), FileOperation::Read);
    return -1;
  }
  return at.QuadPart;
}

DosError WriteBytes(int fd, const char* data, std::size_t size) {
  const HANDLE handle = windows::HandleOf(fd);
  while (size > 0) {
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD put = 0;
    if (!WriteFile(handle, data, wanted, &put, nullptr)) {
      return windows::DosErrorOf(GetLastError(), FileOperation::Write);
    }
    if (put == 0) return DosWriteFault;
    data += put;
    size -= put;
  }
  return DosOk;
}

DosError SyncToDisk(int fd) {
  if (FlushFileBuffers(windows::HandleOf(fd))) return DosOk;
  return windows::DosErrorOf(GetLastError(), FileOperation::Write);
}

DosError CloseDescriptor(int fd) {
  if (_close(fd) == 0) return DosOk;
  return windows::DosErrorOf(GetLastError(), FileOperation::Close);
}

}  // namespace detail
}  // namespace platform
