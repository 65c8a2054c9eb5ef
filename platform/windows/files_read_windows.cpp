#include <string>

#include "platform/host_internal.h"
#include "platform/windows/windows_internal.h"

namespace platform::detail {

DosError KeyOfNamedFile(const std::string& hostPath, FileKey& key) {
  windows::FileIdentity identity;
  if (DosError result = windows::IdentityOf(hostPath, identity); result != DosOk) return result;
  key = FileKey{identity.volume, identity.index};
  return DosOk;
}

DosError KeyOfOpenFile(int fd, FileKey& key, std::uint64_t& names) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(windows::HandleOf(fd), &information)) {
    return windows::DosErrorOf(GetLastError(), FileOperation::Attributes);
  }
  key = FileKey{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  // A name removed while the file is open is counted until its last handle closes: more names
  // than there are only makes the look wider.
  names = information.nNumberOfLinks;
  return DosOk;
}

bool IsLinkEntry(const std::string& hostPath) {
  const DWORD attributes = GetFileAttributesA(hostPath.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

DosError EmptyOpenFile(int fd) {
  const HANDLE handle = windows::HandleOf(fd);
  if (GetFileType(handle) != FILE_TYPE_DISK) return DosOk;
  // The descriptor may only append; a second handle of the same file may cut it.
  const HANDLE cutting =
      ReOpenFile(handle, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (cutting == INVALID_HANDLE_VALUE) {
    return windows::DosErrorOf(GetLastError(), FileOperation::Create);
  }
  LARGE_INTEGER start{};
  DosError result = DosOk;
  if (!SetFilePointerEx(cutting, start, nullptr, FILE_BEGIN) || !SetEndOfFile(cutting)) {
    result = windows::DosErrorOf(GetLastError(), FileOperation::Create);
  }
  CloseHandle(cutting);
  return result;
}

}  // namespace platform::detail
