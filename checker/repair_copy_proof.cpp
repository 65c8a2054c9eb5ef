#include "checker/repair_copy_proof.h"

#include <cstring>
#include <memory>

namespace checker {

namespace {

constexpr int kEnd = -1;
constexpr int kCtrlZ = 26;
constexpr std::size_t kBlock = 64 * 1024;

// Reads a source ahead of the place looked at by at most a block, and lets the next two bytes
// be looked at wherever a block ends.
class Cursor {
 public:
  explicit Cursor(ByteSource& source)
      : source_(source), chars_(std::make_unique_for_overwrite<char[]>(kBlock)) {}

  // The byte ahead bytes (0 or 1) from the place, or kEnd past the end (or a failed read).
  int Peek(std::size_t ahead = 0) {
    if (at_ + ahead < filled_ || Fill(ahead + 1)) {
      return static_cast<unsigned char>(chars_[at_ + ahead]);
    }
    return kEnd;
  }
  void Pass() { ++at_; }
  bool Failed() const { return failed_; }

 private:
  // Reads on until count bytes stand from the place on; false where the source ends first.
  bool Fill(std::size_t count) {
    if (ended_) return false;
    std::memmove(chars_.get(), chars_.get() + at_, filled_ - at_);
    filled_ -= at_;
    at_ = 0;
    while (filled_ < count) {
      const long long got = source_.Read(chars_.get() + filled_, kBlock - filled_);
      if (got <= 0) {
        failed_ = got < 0;
        ended_ = true;
        return false;
      }
      filled_ += static_cast<std::size_t>(got);
    }
    return true;
  }

  ByteSource& source_;
  std::unique_ptr<char[]> chars_;
  std::size_t at_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }

enum class LineEnd { CarriageReturn, LineFeed, Both };

// The copy's line end for the base's end, passed over in both. False where the copy holds
// something else; true, the copy at its end, where it stops inside its line end.
bool PassLineEnd(Cursor& base, Cursor& copy) {
  LineEnd given = base.Peek() == '\n' ? LineEnd::LineFeed : LineEnd::CarriageReturn;
  base.Pass();
  if (given == LineEnd::CarriageReturn && base.Peek() == '\n') {
    given = LineEnd::Both;
    base.Pass();
  }
  const int c = copy.Peek();
  if (c == kEnd) return true;
  if (c == '\n') {
    copy.Pass();
    return given == LineEnd::LineFeed;
  }
  if (c != '\r') return false;
  copy.Pass();
  if (copy.Peek() == '\n') {
    copy.Pass();
    return true;
  }
  return copy.Peek() == kEnd || given == LineEnd::CarriageReturn;
}

CopyProof Judge(bool repair, const Cursor& base, const Cursor& copy) {
  if (copy.Failed()) return CopyProof::CopyReadFailed;
  if (base.Failed()) return CopyProof::BaseReadFailed;
  return repair ? CopyProof::Repair : CopyProof::NotRepair;
}

// From the base's end-of-file mark on: the copy holds the base's bytes, as far as it goes
// (UpToAnywhere), or all of them and perhaps more (AllAndMore).
bool SameFromTheMark(Cursor& base, Cursor& copy, CopyReach reach) {
  if (reach == CopyReach::AllAndMore) {
    for (int b = base.Peek(); b != kEnd; b = base.Peek()) {
      if (copy.Peek() != b) return false;
      base.Pass();
      copy.Pass();
    }
    return true;
  }
  for (int c = copy.Peek(); c != kEnd; c = copy.Peek()) {
    if (base.Peek() != c) return false;
    base.Pass();
    copy.Pass();
  }
  return true;
}

// One line of the base, from its start to its end (not passed): false where the copy holds
// something else; true where the copy ends inside it and may stop short, or where the line
// ended at the base's end or at its end-of-file mark, the copy then judged by reach (atEnd is
// set).
bool MatchLine(Cursor& base, Cursor& copy, CopyReach reach, bool& atEnd) {
  // Comment lines go over as they are; every other line has its first empty quotes filled.
  bool mayFill = base.Peek() != ';';
  const bool mayStopShort = reach == CopyReach::UpToAnywhere;
  for (;;) {
    const int b = base.Peek();
    const int c = copy.Peek();
    if (c == kEnd) {
      atEnd = true;
      return mayStopShort || b == kEnd;
    }
    if (b == kEnd) {
      // The base's last line without a line end: the repair ends it with CR LF.
      atEnd = true;
      if (c != '\r') return false;
      copy.Pass();
      if (copy.Peek() == '\n') copy.Pass();
      return !mayStopShort || copy.Peek() == kEnd;
    }
    if (b == kCtrlZ) {
      atEnd = true;
      return SameFromTheMark(base, copy, reach);
    }
    if (IsLineEnd(b)) return true;
    if (mayFill && b == '"' && base.Peek(1) == '"') {
      mayFill = false;
      if (c != '"') return false;
      base.Pass();
      copy.Pass();
      int filled = copy.Peek();
      while (filled != kEnd && filled != '"' && !IsLineEnd(filled) && filled != kCtrlZ) {
        copy.Pass();
        filled = copy.Peek();
      }
      if (filled == kEnd) {
        atEnd = true;
        return mayStopShort;
      }
      if (filled != '"') return false;
      base.Pass();
      copy.Pass();
      continue;
    }
    if (b != c) return false;
    base.Pass();
    copy.Pass();
  }
}

}  // namespace

CopyProof ProveRepairCopy(ByteSource& baseSource, ByteSource& copySource, CopyReach reach) {
  Cursor base(baseSource);
  Cursor copy(copySource);
  const bool mayStopShort = reach == CopyReach::UpToAnywhere;
  for (;;) {
    if (copy.Peek() == kEnd) return Judge(mayStopShort || base.Peek() == kEnd, base, copy);
    // A base that has ended: the repair wrote no more, and what follows came after it.
    if (base.Peek() == kEnd) return Judge(!mayStopShort, base, copy);
    bool atEnd = false;
    if (!MatchLine(base, copy, reach, atEnd)) return Judge(false, base, copy);
    if (atEnd) return Judge(true, base, copy);
    if (!PassLineEnd(base, copy)) return Judge(false, base, copy);
  }
}

}  // namespace checker
