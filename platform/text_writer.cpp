#include "platform/text_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/dos_error.h"
#include "platform/host_internal.h"

namespace platform {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

int OpenFailure(int errnum, const std::string& path, FileOperation operation) {
  return errnum == ENOENT ? detail::NotFoundError(path) : DosErrorFromErrno(errnum, operation);
}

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
      ::close(fd_);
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
    ::close(fd_);
  }
}

int TextWriter::Create(std::string_view dosName) {
  if (fd_ >= 0) Close();
  detail::Resolution target = detail::Resolve(dosName);
  if (!target.exists) detail::BeforeEntryChange(target.path);
  int fd = ::open(target.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return OpenFailure(errno, target.path, FileOperation::Create);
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
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return OpenFailure(errno, path, FileOperation::Create);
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
      int failure = detail::WriteAll(fd_, bytes.data(), bytes.size());
      if (failure != 0) error_ = DosErrorFromErrno(failure, FileOperation::Write);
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
  int failure = detail::WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  if (failure != 0) error_ = DosErrorFromErrno(failure, FileOperation::Write);
  return error_;
}

int TextWriter::Sync() {
  if (int result = Flush(); result != 0) return result;
  if (::fsync(fd_) != 0) error_ = DosErrorFromErrno(errno, FileOperation::Write);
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
  if (::close(fd_) != 0 && result == 0) result = DosErrorFromErrno(errno, FileOperation::Close);
  fd_ = -1;
  error_ = 0;
  buffer_.clear();
  return result;
}

}  // namespace platform
