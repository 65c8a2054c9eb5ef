#include "platform/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dos_error.h"
#include "platform/host_internal.h"

namespace platform {
namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
constexpr char kCtrlZ = 26;

bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == kCtrlZ; }

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The high bit of each zero byte of word. Bits above the lowest can be false (a borrow runs
// on), but the lowest set bit is always exact, which is all the scan needs.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighs; }

}  // namespace

namespace detail {

// Lines are mostly printable text, so eight bytes at a time are first tested for any control
// character at all (all three line ends are below 32).
const char* FindLineEndPortable(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (((word - kOnes * 0x20) & ~word & kHighs) != 0) {
        std::uint64_t hits = ZeroBytes(word ^ (kOnes * '\r')) | ZeroBytes(word ^ (kOnes * '\n')) |
                             ZeroBytes(word ^ (kOnes * kCtrlZ));
        if (hits != 0) return p + (std::countr_zero(hits) >> 3);
      }
      p += 8;
    }
  }
  while (p < end && !IsLineEnd(*p)) ++p;
  return p;
}

const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
  while (end - p >= 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf));
    int mask = _mm_movemask_epi8(_mm_or_si128(hits, _mm_cmpeq_epi8(block, ctrlZ)));
    if (mask != 0) return p + std::countr_zero(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  return FindLineEndPortable(p, end);
}

}  // namespace detail

TextReader::TextReader(TextReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(std::exchange(other.error_, 0)),
      ended_(std::exchange(other.ended_, false)),
      skipLineFeed_(std::exchange(other.skipLineFeed_, false)),
      buffer_(std::move(other.buffer_)),
      position_(std::exchange(other.position_, 0)),
      filled_(std::exchange(other.filled_, 0)) {}

TextReader& TextReader::operator=(TextReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, 0);
    ended_ = std::exchange(other.ended_, false);
    skipLineFeed_ = std::exchange(other.skipLineFeed_, false);
    buffer_ = std::move(other.buffer_);
    position_ = std::exchange(other.position_, 0);
    filled_ = std::exchange(other.filled_, 0);
  }
  return *this;
}

TextReader::~TextReader() {
  if (fd_ >= 0) ::close(fd_);
}

int TextReader::Open(std::string_view dosName) {
  if (fd_ >= 0) Close();
  error_ = 0;
  ended_ = false;
  skipLineFeed_ = false;
  position_ = filled_ = 0;
  std::string path = detail::Resolve(dosName).path;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    return error == ENOENT ? detail::NotFoundError(path)
                           : DosErrorFromErrno(error, FileOperation::Open);
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
    ::close(fd);
    return DosErrorFromErrno(error, FileOperation::Open);
  }
  fd_ = fd;
  if (buffer_.size() != kBlockSize) buffer_.resize(kBlockSize);
  return DosOk;
}

bool TextReader::Fill() {
  position_ = filled_ = 0;
  for (;;) {
    ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      filled_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) return false;
    if (errno != EINTR) {
      error_ = DosErrorFromErrno(errno, FileOperation::Read);
      return false;
    }
  }
}

TextReader::Status TextReader::ReadLine(std::string& line, std::size_t keep) {
  std::string_view view;
  const Status status = ReadLine(view, line, keep);
  if (view.data() != line.data() || view.size() != line.size()) line.assign(view);
  return status;
}

TextReader::Status TextReader::ReadLine(std::string_view& line, std::string& spill,
                                        std::size_t keep) {
  line = {};
  if (fd_ >= 0 && error_ == 0 && !ended_ && position_ < filled_) {
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (buffer_[position_] == '\n') ++position_;
    }
    // Most lines lie whole in the block read: they are handed out where they stand.
    const char* begin = buffer_.data() + position_;
    const char* end = buffer_.data() + filled_;
    const char* stop = detail::FindLineEnd(begin, end);
    if (stop != end) {
      const std::size_t length = static_cast<std::size_t>(stop - begin);
      position_ += length + 1;
      if (*stop == kCtrlZ) {
        ended_ = true;
        if (length == 0) return Status::End;
      } else if (*stop == '\r') {
        if (position_ < filled_) {
          if (buffer_[position_] == '\n') ++position_;
        } else {
          skipLineFeed_ = true;
        }
      }
      line = std::string_view(begin, std::min(length, keep));
      return Status::Line;
    }
  }
  const Status status = ReadLineAcrossBlocks(spill, keep);
  line = spill;
  return status;
}

TextReader::Status TextReader::ReadLineAcrossBlocks(std::string& line, std::size_t keep) {
  line.clear();
  if (fd_ < 0) {
    error_ = DosFileNotOpen;
    return Status::Failed;
  }
  if (error_ != 0) return Status::Failed;
  if (ended_) return Status::End;
  bool started = false;  // some byte of this line has been read
  for (;;) {
    if (position_ == filled_ && !Fill()) {
      if (error_ != 0) return Status::Failed;
      ended_ = true;
      return started ? Status::Line : Status::End;
    }
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (buffer_[position_] == '\n') {
        ++position_;
        continue;
      }
    }
    const char* begin = buffer_.data() + position_;
    const char* end = buffer_.data() + filled_;
    const char* stop = detail::FindLineEnd(begin, end);
    std::size_t length = static_cast<std::size_t>(stop - begin);
    if (length > 0) {
      started = true;
      std::size_t room = keep - std::min(keep, line.size());
      line.append(begin, std::min(length, room));
    }
    position_ += length;
    if (stop == end) continue;
    ++position_;
    if (*stop == kCtrlZ) {
      ended_ = true;
      return started ? Status::Line : Status::End;
    }
    if (*stop == '\r') {
      if (position_ < filled_) {
        if (buffer_[position_] == '\n') ++position_;
      } else {
        skipLineFeed_ = true;
      }
    }
    return Status::Line;
  }
}

int TextReader::Close() {
  if (fd_ < 0) return DosFileNotOpen;
  int result = ::close(fd_) == 0 ? DosOk : DosErrorFromErrno(errno, FileOperation::Close);
  fd_ = -1;
  ended_ = false;
  skipLineFeed_ = false;
  position_ = filled_ = 0;
  return result;
}

}  // namespace platform
