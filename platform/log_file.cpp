#include "platform/log_file.h"

#include <string>

#include "platform/host_internal.h"

namespace platform {

LogFile::~LogFile() {
  if (fd_ >= 0) detail::CloseDescriptor(fd_);
}

DosError LogFile::Start(std::string_view dosName) {
  std::string hostPath;
  int emptied = -1;
  if (DosError result = detail::CreateEmptied(dosName, hostPath, emptied); result != DosOk) {
    return result;
  }
  // The emptying open writes where it stands, so the log is opened again to append: on every
  // host that is the mode in which each write goes to the end as the file then stands.
  if (DosError closed = detail::CloseDescriptor(emptied); closed != DosOk) return closed;
  return detail::OpenToWrite(hostPath, detail::WriteStart::AtEnd, fd_);
}

DosError LogFile::Write(std::string_view bytes) {
  if (fd_ < 0) return DosFileNotOpen;
  return detail::WriteBytes(fd_, bytes.data(), bytes.size());
}

DosError LogFile::Close() {
  if (fd_ < 0) return DosFileNotOpen;
  const DosError result = detail::CloseDescriptor(fd_);
  fd_ = -1;
  return result;
}

}  // namespace platform
