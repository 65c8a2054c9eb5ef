#include "platform/byte_reader.h"

#include <utility>

#include "platform/host_internal.h"

namespace platform {

ByteReader::ByteReader(ByteReader&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ByteReader& ByteReader::operator=(ByteReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) detail::CloseDescriptor(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ByteReader::~ByteReader() {
  if (fd_ >= 0) detail::CloseDescriptor(fd_);
}

DosError ByteReader::Open(std::string_view dosName) {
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

DosError ByteReader::Read(std::span<char> into, std::size_t& got) {
  got = 0;
  if (fd_ < 0) return DosFileNotOpen;
  DosError error = DosOk;
  const long long count = detail::ReadOnce(fd_, into.data(), into.size(), error);
  if (count < 0) return error;
  got = static_cast<std::size_t>(count);
  return DosOk;
}

DosError ByteReader::Close() {
  if (fd_ < 0) return DosFileNotOpen;
  return detail::CloseDescriptor(std::exchange(fd_, -1));
}

}  // namespace platform
