#include "platform/text_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/dos_error.h"
#include "platform/host_internal.h"
#include "platform/vector_instructions.h"

namespace platform {
namespace {

// Each base file checked ahead has a reader of its own: a block is little memory.
constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

void TextReader::Block::Allocate() {
  if (chars) return;
  chars = std::make_unique_for_overwrite<char[]>(kBlockSize + detail::kLineEndRoom);
}

TextReader::TextReader() : findLineEnd_(detail::LineEndSearchFor(UsableVectorInstructions())) {}

TextReader::TextReader(TextReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      error_(std::exchange(other.error_, DosOk)),
      ended_(std::exchange(other.ended_, false)),
      skipLineFeed_(std::exchange(other.skipLineFeed_, false)),
      findLineEnd_(other.findLineEnd_),
      block_(std::move(other.block_)),
      position_(std::exchange(other.position_, 0)),
      filled_(std::exchange(other.filled_, 0)),
      bound_(std::exchange(other.bound_, UINT64_MAX)),
      taken_(std::exchange(other.taken_, 0)),
      markAt_(std::exchange(other.markAt_, -1)),
      markTold_(std::exchange(other.markTold_, false)),
      restGiven_(std::exchange(other.restGiven_, false)) {}

TextReader& TextReader::operator=(TextReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) detail::CloseDescriptor(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    error_ = std::exchange(other.error_, DosOk);
    ended_ = std::exchange(other.ended_, false);
    skipLineFeed_ = std::exchange(other.skipLineFeed_, false);
    findLineEnd_ = other.findLineEnd_;
    block_ = std::move(other.block_);
    position_ = std::exchange(other.position_, 0);
    filled_ = std::exchange(other.filled_, 0);
    bound_ = std::exchange(other.bound_, UINT64_MAX);
    taken_ = std::exchange(other.taken_, 0);
    markAt_ = std::exchange(other.markAt_, -1);
    markTold_ = std::exchange(other.markTold_, false);
    restGiven_ = std::exchange(other.restGiven_, false);
  }
  return *this;
}

TextReader::~TextReader() {
  if (fd_ >= 0) detail::CloseDescriptor(fd_);
}

DosError TextReader::Open(std::string_view dosName) {
  if (fd_ >= 0) Close();
  error_ = DosOk;
  ended_ = false;
  skipLineFeed_ = false;
  position_ = filled_ = 0;
  taken_ = 0;
  markAt_ = -1;
  markTold_ = false;
  restGiven_ = false;
  const detail::Resolution found = detail::Resolve(dosName);
  int fd = -1;
  if (DosError result = detail::OpenToRead(found, fd); result != DosOk) return result;
  fd_ = fd;
  path_ = found.path;
  block_.Allocate();
  return DosOk;
}

bool TextReader::Fill() {
  position_ = filled_ = 0;
  DosError readError = DosOk;
  // Where the bound is near, one byte past it tells a file that goes on from one that ends.
  const std::uint64_t left = bound_ - taken_;
  const std::size_t wanted = left < kBlockSize ? static_cast<std::size_t>(left) + 1 : kBlockSize;
  const long long got = detail::ReadOnce(fd_, block_.chars.get(), wanted, readError);
  if (got < 0) {
    error_ = readError;
    return false;
  }
  if (static_cast<std::uint64_t>(got) > left) {
    error_ = DosReadFault;
    return false;
  }
  taken_ += static_cast<std::uint64_t>(got);
  if (got == 0) return false;
  filled_ = static_cast<std::size_t>(got);
  // What the searches read behind the bytes is known, though never counted.
  std::memset(block_.chars.get() + filled_, 0, detail::kLineEndRoom);
  return true;
}

void TextReader::SkipByteOrderMark() {
  if (fd_ < 0 || error_ != 0 || ended_ || position_ != 0) return;
  if (filled_ == 0 && !Fill()) return;
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (filled_ >= kMark.size() && std::string_view(block_.chars.get(), kMark.size()) == kMark) {
    position_ = kMark.size();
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
  return ReadLine(line, spill, keep, nullptr);
}

TextReader::Status TextReader::ReadLine(std::string_view& line, std::string& spill,
                                        std::size_t keep, const LinePieceSink* pieces) {
  line = {};
  lastLineReadable_ = 0;
  // Most lines lie whole in the block read: they are handed out where they stand.
  std::string_view whole;
  if (fd_ >= 0 && error_ == 0 && NextLineInBlock(whole)) {
    if (pieces != nullptr) {
      pieces->Piece(whole);
      EndLineFor(*pieces, true);
    }
    line = whole.substr(0, keep);
    return Status::Line;
  }
  const Status status = ReadLineAcrossBlocks(spill, keep, pieces);
  if (pieces != nullptr && status != Status::Failed) {
    // A mark at the start of a line ends the file without a line: it is told all the same.
    if (status == Status::Line || (markAt_ >= 0 && !markTold_)) {
      EndLineFor(*pieces, status == Status::Line);
    }
    // Only once the last line has been handed out may the block be read over.
    if (status == Status::End && markTold_ && !restGiven_ && !GiveWhatFollowsTheMark(*pieces)) {
      return Status::Failed;
    }
  }
  line = spill;
  lastLineReadable_ = line.size();
  return status;
}

void TextReader::EndLineFor(const LinePieceSink& pieces, bool lineUnderWay) {
  if (markAt_ >= 0 && !markTold_) {
    markTold_ = true;
    pieces.EndAtMark(markAt_, lineUnderWay);
  } else {
    pieces.EndOfLine();
  }
}

bool TextReader::GiveWhatFollowsTheMark(const LinePieceSink& pieces) {
  restGiven_ = true;
  if (pieces.afterMark == nullptr) return true;
  // Nothing has been read since the mark: the block read holds it still.
  const std::size_t mark = static_cast<std::size_t>(markAt_ - MarkAt(0));
  pieces.AfterMark(std::string_view(block_.chars.get() + mark, filled_ - mark));
  while (Fill()) pieces.AfterMark(std::string_view(block_.chars.get(), filled_));
  return error_ == DosOk;
}

TextReader::Status TextReader::ReadLineAcrossBlocks(std::string& line, std::size_t keep,
                                                    const LinePieceSink* pieces) {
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
    const char* const chars = block_.chars.get();
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (chars[position_] == '\n') {
        ++position_;
        continue;
      }
    }
    const std::size_t stop = NextLineEnd(position_);
    const std::size_t length = stop - position_;
    if (length > 0) {
      started = true;
      if (pieces != nullptr) pieces->Piece(std::string_view(chars + position_, length));
      std::size_t room = keep - std::min(keep, line.size());
      line.append(chars + position_, std::min(length, room));
    }
    position_ = stop;
    if (stop == filled_) continue;
    ++position_;
    if (chars[stop] == detail::kCtrlZ) {
      ended_ = true;
      markAt_ = MarkAt(stop);
      return started ? Status::Line : Status::End;
    }
    if (chars[stop] == '\r') {
      if (position_ < filled_) {
        if (chars[position_] == '\n') ++position_;
      } else {
        skipLineFeed_ = true;
      }
    }
    return Status::Line;
  }
}

DosError TextReader::Close() {
  if (fd_ < 0) return DosFileNotOpen;
  DosError result = detail::CloseDescriptor(fd_);
  fd_ = -1;
  ended_ = false;
  skipLineFeed_ = false;
  position_ = filled_ = 0;
  markAt_ = -1;
  markTold_ = false;
  restGiven_ = false;
  return result;
}

}  // namespace platform
