#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_error.h"
#include "platform/ending_signals.h"
#include "platform/file_ops.h"
#include "platform/host_internal.h"

namespace platform {
namespace detail {

DosError RenameByLink(const std::string& hostFrom, const std::string& hostTo) {
  // A signal between the link and the unlink would leave the base under both names, the new
  // one taken by the time the run is repeated.
  const EndingSignalsHeld held;
  if (CallsRefused().links) {
    return DosErrorOf(EPERM, FileOperation::Rename, hostTo);
  }
  if (link(hostFrom.c_str(), hostTo.c_str()) != 0) {
    return DosErrorOf(errno, FileOperation::Rename, hostTo);  // EEXIST: the target is kept
  }
  ReachedRenameByLinkMiddle(hostFrom, hostTo);
  if (unlink(hostFrom.c_str()) != 0) {
    int error = errno;
    unlink(hostTo.c_str());  // undo: the file stays under its old name only
    return DosErrorOf(error, FileOperation::Rename, hostFrom);
  }
  return DosOk;
}

}  // namespace detail

namespace {

// renameat2 without replacing, or its refusal where a test says so.
int RenameWithoutReplace(const std::string& hostFrom, const std::string& hostTo) {
  if (detail::CallsRefused().renameWithoutReplace) {
    errno = EINVAL;
    return -1;
  }
  return renameat2(AT_FDCWD, hostFrom.c_str(), AT_FDCWD, hostTo.c_str(), RENAME_NOREPLACE);
}

}  // namespace

DosError RenameFile(std::string_view from, std::string_view to) {
  detail::Resolution source = detail::Resolve(from);
  if (!source.exists) {
    struct stat status {};
    if (lstat(source.path.c_str(), &status) != 0) {
      return detail::DosErrorOf(errno, FileOperation::Rename, source.path);
    }
  }
  detail::Resolution target = detail::Resolve(to);
  if (target.exists) return DosAccessDenied;  // exists in some letter case: never replaced

  detail::BeforeEntryChange(source.path);
  detail::BeforeEntryChange(target.path);
  DosError result = DosOk;
  if (RenameWithoutReplace(source.path, target.path) != 0) {
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
      // The file system does not know RENAME_NOREPLACE (or refuses the rename as such, in
      // which case the link fails too and reports it).
      result = detail::RenameByLink(source.path, target.path);
    } else {
      // A missing entry is the target's directory when that is missing, else the source, gone
      // since it was found.
      result = detail::DosErrorOf(error, FileOperation::Rename, target.path);
      if (result == DosFileNotFound) {
        result = detail::DosErrorOf(error, FileOperation::Rename, source.path);
      }
    }
  }
  if (result == DosOk) {
    detail::EntryRemoved(source.path);
    detail::EntryAdded(target.path);
  }
  return result;
}

DosError RemoveFile(std::string_view name) {
  std::string path = detail::Resolve(name).path;
  detail::BeforeEntryChange(path);
  if (unlink(path.c_str()) != 0) return detail::DosErrorOf(errno, FileOperation::Remove, path);
  detail::EntryRemoved(path);
  return DosOk;
}

DosError GetAttributes(std::string_view name, std::uint8_t& attributes) {
  attributes = 0;
  std::string path = detail::Resolve(name).path;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    return detail::DosErrorOf(errno, FileOperation::Attributes, path);
  }
  std::uint8_t found = S_ISDIR(status.st_mode) ? AttrDirectory : AttrArchive;
  if (detail::IsHiddenName(detail::EntryName(path))) found |= AttrHidden;
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) found |= AttrReadOnly;
  attributes = found;
  return DosOk;
}

}  // namespace platform
