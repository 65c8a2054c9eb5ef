#include "platform/text_writer.h"

#include <string>
#include <utility>

#include "platform/dos_error.h"
#include "platform/host_internal.h"

namespace platform {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

TextWriter::TextWriter(TextWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(std::exchange(other.error_, DosOk)),
      buffer_(std::move(other.buffer_)) {
  other.buffer_.clear();
}

TextWriter& TextWriter::operator=(TextWriter&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      Flush();
      detail::CloseDescriptor(fd_);
    }
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, DosOk);
    buffer_ = std::move(other.buffer_);
    other.buffer_.clear();
  }
  return *this;
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) {
    Flush();
    detail::CloseDescriptor(fd_);
  }
}

namespace detail {

DosError CreateEmptied(std::string_view dosName, std::string& hostPath, int& fd) {
  Resolution target = Resolve(dosName);
  if (!target.exists) BeforeEntryChange(target.path);
  if (DosError result = OpenToWrite(target.path, WriteStart::Emptied, fd); result != DosOk) {
    return result;
  }
  if (!target.exists) EntryAdded(target.path);
  hostPath = std::move(target.path);
  return DosOk;
}

}  // namespace detail

DosError TextWriter::Create(std::string_view dosName) {
  if (fd_ >= 0) Close();
  std::string hostPath;
  int fd = -1;
  if (DosError result = detail::CreateEmptied(dosName, hostPath, fd); result != DosOk) {
    return result;
  }
  fd_ = fd;
  error_ = DosOk;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  return DosOk;
}

DosError TextWriter::Append(std::string_view dosName) {
  if (fd_ >= 0) Close();
  std::string path = detail::Resolve(dosName).path;
  int fd = -1;
  if (DosError result = detail::OpenToWrite(path, detail::WriteStart::AtEnd, fd); result != DosOk) {
    return result;
  }
  fd_ = fd;
  error_ = DosOk;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  return DosOk;
}

DosError TextWriter::Write(std::string_view bytes) {
  if (fd_ < 0) return DosFileNotOpen;
  if (error_ != 0) return error_;
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (Flush() != 0) return error_;
    if (bytes.size() >= kBufferSize) {
      error_ = detail::WriteBytes(fd_, bytes.data(), bytes.size());
      return error_;
    }
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return DosOk;
}

DosError TextWriter::WriteLine(std::string_view line) {
  if (DosError result = Write(line); result != 0) return result;
  return Write("\r\n");
}

DosError TextWriter::Flush() {
  if (fd_ < 0) return DosFileNotOpen;
  if (error_ != 0) return error_;
  error_ = detail::WriteBytes(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return error_;
}

DosError TextWriter::Sync() {
  if (DosError result = Flush(); result != 0) return result;
  error_ = detail::SyncToDisk(fd_);
  return error_;
}

void TextWriter::Adopt(int fd) {
  if (fd_ >= 0) Close();
  fd_ = fd;
  error_ = DosOk;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
}

DosError TextWriter::Close() {
  if (fd_ < 0) return DosFileNotOpen;
  DosError result = Flush();
  if (DosError closed = detail::CloseDescriptor(fd_); closed != DosOk && result == 0)
    result = closed;
  fd_ = -1;
  error_ = DosOk;
  buffer_.clear();
  return result;
}

}  // namespace platform
