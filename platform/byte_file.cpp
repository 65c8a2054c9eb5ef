#include "platform/byte_file.h"

#include <utility>

#include "platform/host_internal.h"

namespace platform {

ByteFile::ByteFile(ByteFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) detail::CloseDescriptor(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ByteFile::~ByteFile() {
  if (fd_ >= 0) detail::CloseDescriptor(fd_);
}

DosError ByteFile::Open(std::string_view dosName) {
  if (fd_ >= 0) Close();
  int fd = -1;
  if (DosError result = detail::OpenToRead(detail::Resolve(dosName), fd); result != DosOk) {
    return result;
  }
  if (DosError result = detail::RequirePlainFile(fd); result != DosOk) {
    detail::CloseDescriptor(fd);
    return result;
  }
  fd_ = fd;
  return DosOk;
}

long long ByteFile::Read(char* into, std::size_t size, DosError& error) {
  if (fd_ < 0) {
    error = DosFileNotOpen;
    return -1;
  }
  return detail::ReadOnce(fd_, into, size, error);
}

std::int64_t ByteFile::Seek(std::int64_t offset, SeekFrom from, DosError& error) {
  if (fd_ < 0) {
    error = DosFileNotOpen;
    return -1;
  }
  return detail::SeekDescriptor(fd_, offset, from, error);
}

DosError ByteFile::Close() {
  if (fd_ < 0) return DosFileNotOpen;
  return detail::CloseDescriptor(std::exchange(fd_, -1));
}

}  // namespace platform
