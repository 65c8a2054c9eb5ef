#include "platform/log_file.h"

#include <string>

#include "platform/host_internal.h"

namespace platform {

LogFile::~LogFile() {
  if (fd_ >= 0) detail::CloseDescriptor(fd_);
}

DosError LogFile::Start(std::string_view dosName, const FilesRead* readByRun) {
  std::string hostPath;
  return detail::OpenWritten(dosName, detail::WriteStart::Emptied, readByRun, hostPath, fd_);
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
