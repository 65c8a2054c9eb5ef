#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/line_end_search.h"

// A text file open for reading, read in large blocks. A line ends at CR, at CR LF or at LF;
// Ctrl-Z (26) ends the file wherever it stands. Every block is read on the caller's thread.
// Move-only; the destructor closes quietly.

namespace platform {

// Takes the bytes of lines as a reader reads them, for a copy that must not hold a whole line
// (a line may be longer than memory): a line comes as pieces of at most a block, in order,
// then its end. Plain functions rather than virtual ones: a copy is made while the run may be
// short of descriptors, where a sanitizer's check of a virtual call fails of its own accord.
struct LinePieceSink {
  void* context = nullptr;
  void (*piece)(void* context, std::string_view bytes) = nullptr;
  void (*endOfLine)(void* context) = nullptr;
  // The file's text ends at its end-of-file mark (Ctrl-Z), at byte markAt of the file: the
  // line under way, where any byte of it came, ends there without a line end of its own. Told
  // once, after the pieces of that line. A sink without it takes the mark as the end of a line
  // under way.
  void (*endAtMark)(void* context, std::int64_t markAt) = nullptr;
  // Every byte of the file from the mark on (the mark first), in pieces of at most a block, as
  // they stand: no line. Given to the end of the file by the read that gives the end, where
  // the sink takes them; a sink without it has them never read.
  void (*afterMark)(void* context, std::string_view bytes) = nullptr;

  void Piece(std::string_view bytes) const { piece(context, bytes); }
  void EndOfLine() const { endOfLine(context); }
  void EndAtMark(std::int64_t markAt, bool lineUnderWay) const {
    if (endAtMark != nullptr) {
      endAtMark(context, markAt);
    } else if (lineUnderWay) {
      endOfLine(context);
    }
  }
  void AfterMark(std::string_view bytes) const { afterMark(context, bytes); }
};

struct EntryFacts;

class TextReader {
 public:
  enum class Status { Line, End, Failed };

  TextReader();
  TextReader(TextReader&& other) noexcept;
  TextReader& operator=(TextReader&& other) noexcept;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();

  // Opens an existing file for reading. Gives a DOS error number; a directory gives 5.
  DosError Open(std::string_view dosName);
  bool IsOpen() const { return fd_ >= 0; }

  // Reads the next line into line: at most keep bytes of it, the rest of a longer line is
  // skipped so that the next call starts on the next line. Line end characters are not
  // delivered. Gives End at the physical end of the file or at a Ctrl-Z (the text before a
  // Ctrl-Z on its line is delivered first as the last line), Failed after a failed read (then
  // error() gives its DOS number).
  Status ReadLine(std::string& line, std::size_t keep);
  // The same, handing the line back as a view: into the block buffer when the line lies whole
  // in it, otherwise into spill, which then holds it. The view is good until the next call
  // (or until spill changes); it is empty with End and Failed.
  Status ReadLine(std::string_view& line, std::string& spill, std::size_t keep);
  // The same, also handing every byte of the line, however long, to pieces (when not null).
  Status ReadLine(std::string_view& line, std::string& spill, std::size_t keep,
                  const LinePieceSink* pieces);

  // Hands take the lines that lie whole in the block read, from the reading position on, one
  // after another, as ReadLine would hand them out (cut to keep), until take gives false or
  // the next line does not lie whole in the block: ReadLine reads that one. take(line,
  // readable) is told how many bytes from the line's start may be read, as LastLineReadable
  // tells. No line goes to pieces: lines that must are read by ReadLine. For a reader of many
  // short lines, without a call for each.
  template <class Take>
  void TakeLinesInBlock(std::size_t keep, Take&& take) {
    if (fd_ < 0 || error_ != DosOk) return;
    std::string_view whole;
    while (NextLineInBlock(whole)) {
      if (!take(whole.substr(0, keep), lastLineReadable_)) return;
    }
  }

  // How many bytes from the start of the line that ReadLine last handed out may be read: the
  // line's own (as cut), and where it lay whole in the block read, the bytes after it to the
  // block's end and 64 more, for a reader of whole words of 64. What the bytes after the line
  // hold means nothing. 0 before any line, and after End or Failed.
  std::size_t LastLineReadable() const { return lastLineReadable_; }

  // Passes over a UTF-8 byte-order mark (EF BB BF) at the very start of the file, as a
  // Windows editor writes one; call it before the first ReadLine. Any other start is left as
  // it is. A failed read is kept for the next ReadLine to report.
  void SkipByteOrderMark();

  // The place in the file of the end-of-file mark (Ctrl-Z) that ended the reading; -1 while
  // none has (the file read to its physical end, or not yet to its end).
  std::int64_t EndOfFileMarkAt() const { return markAt_; }

  // Reads at most bound bytes of a file from now on (it stays across Open): a file that goes on
  // past them fails to read there (100), as a fault of the disk does. For a small file that a
  // device which never ends (/dev/zero, say) could stand in for.
  void ReadAtMost(std::uint64_t bound) { bound_ = bound; }

  DosError error() const { return error_; }

  // Closes; gives a DOS error number (103 when not open). ReadLine on a reader that is not
  // open gives Failed with 103.
  DosError Close();

 private:
  // A block of the file, with kLineEndRoom cleared bytes behind the filled_ ones.
  struct Block {
    std::unique_ptr<char[]> chars;

    void Allocate();
  };

  // The place of the first line end at or after at in the block; filled_ when there is none.
  std::size_t NextLineEnd(std::size_t at) const {
    return findLineEnd_(block_.chars.get(), at, filled_);
  }

  // The next line, where it lies whole in the block read: whole (its line end left out) is
  // set, the reading position passes its end, and true is given. False, with nothing changed
  // but a line feed passed over, where the block holds no whole line from the position on, or
  // the file has ended (at a Ctrl-Z).
  bool NextLineInBlock(std::string_view& whole) {
    const char* const chars = block_.chars.get();
    if (ended_) return false;
    if (skipLineFeed_ && position_ < filled_) {
      skipLineFeed_ = false;
      if (chars[position_] == '\n') ++position_;
    }
    const std::size_t start = position_;
    if (start >= filled_) return false;
    const std::size_t stop = NextLineEnd(start);
    if (stop == filled_) return false;
    position_ = stop + 1;
    if (chars[stop] == detail::kCtrlZ) {
      ended_ = true;
      markAt_ = MarkAt(stop);
      // The text before a Ctrl-Z on its line is the last line.
      if (stop == start) return false;
    } else if (chars[stop] == '\r') {
      if (position_ < filled_) {
        if (chars[position_] == '\n') ++position_;
      } else {
        skipLineFeed_ = true;
      }
    }
    whole = std::string_view(chars + start, stop - start);
    lastLineReadable_ = filled_ + detail::kLineEndRoom - start;
    return true;
  }

  // The place in the file of the byte at in the block.
  std::int64_t MarkAt(std::size_t at) const {
    return static_cast<std::int64_t>(taken_ - filled_ + at);
  }
  // Tells pieces that the line just read has ended: at its line end, or at the mark.
  void EndLineFor(const LinePieceSink& pieces, bool lineUnderWay);
  // Hands pieces what stands from the mark to the file's end; false after a failed read.
  bool GiveWhatFollowsTheMark(const LinePieceSink& pieces);

  bool Fill();
  Status ReadLineAcrossBlocks(std::string& line, std::size_t keep, const LinePieceSink* pieces);
  friend class FileReplacement;
  friend class ReplacementLeftovers;
  friend EntryFacts LookAtOpenFile(const TextReader& reader);
  friend EntryFacts LookAtEntryOf(const TextReader& reader);

  int fd_ = -1;
  std::string path_;  // the host path of the entry opened
  DosError error_ = DosOk;
  bool ended_ = false;
  bool skipLineFeed_ = false;  // the last line ended with a CR at the end of a block
  detail::LineEndSearch findLineEnd_;
  Block block_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t bound_ = UINT64_MAX;
  std::uint64_t taken_ = 0;  // bytes read since Open
  std::size_t lastLineReadable_ = 0;
  std::int64_t markAt_ = -1;  // the end-of-file mark met, in the file
  bool markTold_ = false;     // the mark has gone to the pieces
  bool restGiven_ = false;    // and what follows it
};

}  // namespace platform
