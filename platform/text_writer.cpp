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

DosError OpenWritten(std::string_view dosName, WriteStart start, const FilesRead* readByRun,
                     std::string& hostPath, int& fd) {
  Resolution target = Resolve(dosName);
  // An existing file is opened as it stands, and emptied only once it is known to be none that
  // the run reads.
  DosError result = OpenToWrite(target.path, WriteStart::AtEnd, fd);
  const bool missing = result == DosFileNotFound;
  if (missing && start == WriteStart::Emptied) {
    if (!target.exists) BeforeEntryChange(target.path);
    int created = -1;
    if (result = OpenToWrite(target.path, WriteStart::Emptied, created); result != DosOk) {
      return result;
    }
    if (!target.exists) EntryAdded(target.path);
    // The creating open writes where it stands: the file is opened again at its end, the mode
    // in which each write goes to the end as the file then stands, on every host.
    if (result = CloseDescriptor(created); result != DosOk) return result;
    result = OpenToWrite(target.path, WriteStart::AtEnd, fd);
  }
  if (result != DosOk) return result;
  if (readByRun != nullptr && IsReadByRun(*readByRun, fd, target.path)) result = DosAccessDenied;
  if (result == DosOk && start == WriteStart::Emptied && !missing) result = EmptyOpenFile(fd);
  if (result != DosOk) {
    CloseDescriptor(fd);
    fd = -1;
    return result;
  }
  hostPath = std::move(target.path);
  return DosOk;
}

}  // namespace detail

DosError TextWriter::Create(std::string_view dosName, const FilesRead* readByRun) {
  return Open(dosName, detail::WriteStart::Emptied, readByRun);
}

DosError TextWriter::Append(std::string_view dosName, const FilesRead* readByRun) {
  return Open(dosName, detail::WriteStart::AtEnd, readByRun);
}

DosError TextWriter::Open(std::string_view dosName, detail::WriteStart start,
                          const FilesRead* readByRun) {
  if (fd_ >= 0) Close();
  std::string hostPath;
  int fd = -1;
  if (DosError result = detail::OpenWritten(dosName, start, readByRun, hostPath, fd);
      result != DosOk) {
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
