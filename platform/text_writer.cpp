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
      error_(std::exchange(other.error_, 0)),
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
    error_ = std::exchange(other.error_, 0);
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

int TextWriter::Create(std::string_view dosName) {
  if (fd_ >= 0) Close();
  detail::Resolution target = detail::Resolve(dosName);
  if (!target.exists) detail::BeforeEntryChange(target.path);
  int fd = -1;
  if (int result = detail::OpenToWrite(target.path, detail::WriteStart::Emptied, fd);
      result != DosOk) {
    return result;
  }
  if (!target.exists) detail::EntryAdded(target.path);
  fd_ = fd;
  error_ = 0;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  return DosOk;
}

int TextWriter::Append(std::string_view dosName) {
  if (fd_ >= 0) Close();
  std::string path = detail::Resolve(dosName).path;
  int fd = -1;
  if (int result = detail::OpenToWrite(path, detail::WriteStart::AtEnd, fd); result != DosOk) {
    return result;
  }
  fd_ = fd;
  error_ = 0;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  return DosOk;
}

int TextWriter::Write(std::string_view bytes) {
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

int TextWriter::WriteLine(std::string_view line) {
  if (int result = Write(line); result != 0) return result;
  return Write("\r\n");
}

int TextWriter::Flush() {
  if (fd_ < 0) return DosFileNotOpen;
  if (error_ != 0) return error_;
  error_ = detail::WriteBytes(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return error_;
}

int TextWriter::Sync() {
  if (int result = Flush(); result != 0) return result;
  error_ = detail::SyncToDisk(fd_);
  return error_;
}

void TextWriter::Adopt(int fd) {
  if (fd_ >= 0) Close();
  fd_ = fd;
  error_ = 0;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
}

int TextWriter::Close() {
  if (fd_ < 0) return DosFileNotOpen;
  int result = Flush();
  if (int closed = detail::CloseDescriptor(fd_); closed != DosOk && result == 0) result = closed;
  fd_ = -1;
  error_ = 0;
  buffer_.clear();
  return result;
}

}  // namespace platform
