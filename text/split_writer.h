#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "text/fields.h"

// Inside the text unit only: how the two splitters write a split.

namespace text {

class SplitWriter {
 public:
  explicit SplitWriter(FieldSplit& split) : split_(split) {}

  // The characters a split holds: every field and separator (each at most 255) from the
  // start, and from kLineAt (a multiple of 16) the line's own copy of up to kLineRoom
  // characters, with kPadding more behind it for whole blocks of 16 bytes. kEndsRoom ends of
  // pieces, room for 21 fields and their separators and for the writes past them.
  static constexpr std::size_t kLineRoom = FieldSplit::kLineRoom;
  static constexpr std::size_t kPadding = FieldSplit::kPadding;
  static constexpr std::size_t kLineAt = FieldSplit::kLineAt;
  static constexpr std::size_t kEndsRoom = FieldSplit::kEndsRoom;

  // The split's characters, and the ends of its pieces (kEndsRoom of them).
  char* Chars() { return split_.chars_; }
  std::uint16_t* Ends() { return split_.ends_.data(); }
  // Where the pieces stand: Separators(-1) starts at origin; fields count from fieldsAt,
  // separators from separatorsAt; piecesUsed characters from the start and lineUsed from
  // kLineAt on were written; count fields.
  void Place(std::size_t origin, std::size_t fieldsAt, std::size_t separatorsAt,
             std::size_t piecesUsed, std::size_t lineUsed, int count) {
    split_.origin_ = static_cast<std::uint16_t>(origin);
    split_.fieldsAt_ = static_cast<std::uint16_t>(fieldsAt);
    split_.separatorsAt_ = static_cast<std::uint16_t>(separatorsAt);
    split_.piecesUsed_ = static_cast<std::uint16_t>(piecesUsed);
    split_.lineUsed_ = static_cast<std::uint16_t>(lineUsed);
    split_.count_ = count;
  }

 private:
  FieldSplit& split_;
};

// Writes the pieces of a split one character at a time, each piece starting where the one
// before it ends, all of them from the start of the split's characters.
class PieceWriter {
 public:
  explicit PieceWriter(FieldSplit& split)
      : writer_(split), chars_(writer_.Chars()), ends_(writer_.Ends()) {
    ends_[0] = 0;
  }

  // Field index starts here, empty, and so does the separator after it.
  void BeginField(int index) {
    ends_[2 * index + 1] = ends_[2 * index + 2] = static_cast<std::uint16_t>(end_);
  }
  // Appends c to field index / to the separator after field index (-1: before the first);
  // what does not fit in 255 characters is passed over.
  void AppendToField(int index, char c) {
    Append(2 * index + 1, c);
    ends_[2 * index + 2] = static_cast<std::uint16_t>(end_);
  }
  void AppendToSeparator(int index, char c) { Append(2 * index + 2, c); }

  void Finish(int count) { writer_.Place(0, 0, 0, end_, 0, count); }

 private:
  // The piece is the last one begun, so it ends where the writing stands.
  void Append(int piece, char c) {
    const std::size_t start = piece == 0 ? 0 : ends_[piece - 1];
    if (end_ - start < MaxTextLength) chars_[end_++] = c;
    ends_[piece] = static_cast<std::uint16_t>(end_);
  }

  SplitWriter writer_;
  char* chars_;
  std::uint16_t* ends_;
  std::size_t end_ = 0;
};

}  // namespace text
