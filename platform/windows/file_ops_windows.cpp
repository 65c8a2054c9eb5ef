#include <string>

#include "platform/file_ops.h"
#include "platform/host_internal.h"
#include "platform/windows/windows_internal.h"

namespace platform {

DosError RenameFile(std::string_view from, std::string_view to) {
  const detail::Resolution source = detail::Resolve(from);
  const detail::Resolution target = detail::Resolve(to);
  // Windows renames a file to another case of its own name; DOS refused every name that
  // exists, and so does this layer.
  if (source.exists && target.exists) return DosAccessDenied;
  // Without MOVEFILE_REPLACE_EXISTING an existing target is refused (access denied), and
  // without MOVEFILE_COPY_ALLOWED another volume is refused (17), as on DOS.
  if (!MoveFileExA(source.path.c_str(), target.path.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return windows::DosErrorOf(GetLastError(), FileOperation::Rename, source.path);
  }
  return DosOk;
}

DosError RemoveFile(std::string_view name) {
  const std::string path = detail::Resolve(name).path;
  if (!DeleteFileA(path.c_str())) {
    return windows::DosErrorOf(GetLastError(), FileOperation::Remove, path);
  }
  return DosOk;
}

DosError GetAttributes(std::string_view name, std::uint8_t& attributes) {
  attributes = 0;
  const std::string path = detail::Resolve(name).path;
  if (windows::NamesNoDiskFile(path)) return DosAccessDenied;
  const DWORD found = GetFileAttributesA(path.c_str());
  if (found == INVALID_FILE_ATTRIBUTES) {
    return windows::DosErrorOf(GetLastError(), FileOperation::Attributes, path);
  }
  attributes = windows::DosAttributes(found, std::string(detail::EntryName(path)));
  return DosOk;
}

}  // namespace platform
