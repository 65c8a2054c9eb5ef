#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"

// The field splitter: one line cut into fields between delimiter characters, where a part in
// double quotes may hold delimiters. The fields and separators of the last split are
// program-wide, and can be saved and restored around a nested split.

namespace text {

constexpr int MaxFieldIndex = 20;

// One field or separator of the last split: its characters, at most 255. The view holds good
// until the next split or PopFields.
class FieldText {
 public:
  constexpr FieldText() = default;
  constexpr FieldText(const char* chars, std::size_t length) : chars_(chars), length_(length) {}

  constexpr std::string_view View() const { return std::string_view(chars_, length_); }
  constexpr operator std::string_view() const { return View(); }  // NOLINT
  std::string Str() const { return std::string(View()); }
  constexpr std::size_t Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  constexpr const char* Data() const { return chars_; }
  // Zero-based; i must be below Length().
  constexpr char operator[](std::size_t i) const { return chars_[i]; }

  friend constexpr bool operator==(FieldText a, std::string_view b) { return a.View() == b; }
  friend constexpr bool operator==(FieldText a, const char* b) {
    return a.View() == std::string_view(b);
  }
  friend constexpr bool operator==(FieldText a, FieldText b) { return a.View() == b.View(); }

 private:
  const char* chars_ = "";
  std::size_t length_ = 0;
};

namespace detail {

constexpr std::size_t kFieldOverRead = 32;
// The characters of all fields and separators one after another (each at most 255), and
// behind them a copy of a line of up to 256 characters that is split where it stands. The
// split of such a line writes its copies in whole blocks of 16, some past the line's end: the
// room behind the copy, and the upper-cased copy at the start of the characters, hold them.
constexpr std::size_t kFieldItemsRoom = (2 * MaxFieldIndex + 3) * MaxTextLength + kFieldOverRead;
constexpr std::size_t kFieldLineAt = (kFieldItemsRoom + 15) / 16 * 16;
constexpr std::size_t kFieldLineRoom = 256 + kFieldOverRead;
// Room for the ends of 21 fields and their separators and for the splitter's writes past them.
constexpr std::size_t kPieceEndsRoom = 2 * MaxFieldIndex + 1 + 64 + 16 + 2;

// The fields and separators of one split, as the pieces of the line they came from: in
// order Separators[-1], Fields[0], Separators[0], Fields[1] and so on, each piece starting
// where the one before it ends. The split in force is in the block that currentFieldBlock
// points at; PushFields keeps that block aside, and the next split fills another one, so that
// saving and restoring copy nothing.
struct FieldBlock {
  // ends[j] is where piece j ends; Separators[-1] starts at origin. Field positions count
  // from fieldsAt in chars, separator positions from separatorsAt (the fields may stand in an
  // upper-cased copy of the line).
  std::array<std::uint16_t, kPieceEndsRoom> ends{};
  std::uint16_t origin = 0;
  std::uint16_t fieldsAt = 0;
  std::uint16_t separatorsAt = 0;
  int count = 0;  // the number of fields
  alignas(16) char chars[kFieldLineAt + kFieldLineRoom] = {};
};

// Each thread has a split of its own in force: base files are checked on several threads.
extern constinit thread_local FieldBlock* currentFieldBlock;

inline std::size_t PieceLength(std::size_t start, std::size_t end) {
  const std::size_t length = end - start;
  return length < MaxTextLength ? length : MaxTextLength;
}

// The 21st field holds its first character only, and no separator follows it.
inline FieldText FieldOf(const FieldBlock& block, int index) {
  if (index >= block.count) return FieldText();
  const std::size_t start = block.ends[2 * index];
  std::size_t length = PieceLength(start, block.ends[2 * index + 1]);
  if (index == MaxFieldIndex && length > 1) length = 1;
  return FieldText(block.chars + block.fieldsAt + start, length);
}

inline FieldText SeparatorOf(const FieldBlock& block, int index) {
  if (index >= block.count || index == MaxFieldIndex) return FieldText();
  const std::size_t start = index < 0 ? block.origin : block.ends[2 * index + 1];
  return FieldText(block.chars + block.separatorsAt + start,
                   PieceLength(start, block.ends[2 * index + 2]));
}

}  // namespace detail

// The fields and separators of the thread's last split (or last PopFields), indexed like arrays:
// Fields[0] to Fields[20], Separators[-1] (the delimiters before the first field) to
// Separators[20]. Only SplitFields and PopFields change them.
class FieldList {
 public:
  FieldText operator[](int index) const {
    return detail::FieldOf(*detail::currentFieldBlock, index);
  }
};

class SeparatorList {
 public:
  FieldText operator[](int index) const {
    return detail::SeparatorOf(*detail::currentFieldBlock, index);
  }
};

inline constexpr FieldList Fields;
inline constexpr SeparatorList Separators;
// Every character that separates fields; start value blank, ",", ";", "=" and tab. Like the
// fields, the delimiters and KeepQuotes are held by each thread.
extern constinit thread_local Text Delimiters;
// On: double quotes stay in the fields; off (start value): they are dropped.
extern constinit thread_local bool KeepQuotes;

// Splits line into Fields and Separators. With upperCase, letters a to z outside quotes are
// upper-cased. Gives the index of the last field filled, -1 when the line holds no field.
std::int16_t SplitFields(std::string_view line, bool upperCase);

bool IsDelimiter(char c);

// Saves Fields and Separators on the stack / restores the newest copy and drops it (nothing
// when the stack is empty). When no memory is left for a copy the run ends (run-time error 203).
void PushFields();
void PopFields();
// Empties the saved-fields stack (the unit's start-up step calls it).
void ClearSavedFields();
// The number of saved copies on the stack.
std::size_t SavedFieldsDepth();

// Keeps a copy of Delimiters / sets Delimiters from it and drops it. Without a copy (nothing
// was saved since the last restore) RestoreDelimiters leaves Delimiters empty.
void SaveDelimiters();
void RestoreDelimiters();

// text with the first occurrence of search in UpperText(text) replaced by replacement; an
// empty search never matches. The result is cut to 255.
Text ReplaceFirst(std::string_view text, std::string_view search, std::string_view replacement);
// The same on an unbounded line (the repair keeps long lines whole).
std::string ReplaceFirstInLine(std::string_view line, std::string_view search,
                               std::string_view replacement);

// text ending in "\"; a text that already ends in one, or one of 255 characters, unchanged.
Text AddTrailingBackslash(std::string_view text);

// Letters a to z upper-cased; every other byte unchanged.
Text UpperAsciiText(std::string_view text);

}  // namespace text
