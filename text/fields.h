#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"

// The field splitter: one line cut into fields between delimiter characters, where a part in
// double quotes may hold delimiters. A split is a value: its fields and separators are views
// into the split's own copy of what it needs, good for as long as the split lives (a copy of
// a split has views of its own). The rules it follows (the delimiters, whether quotes stay)
// are a value of their own, given to every split. Neither holds anything shared: each thread
// may split with its own rules at any time.

namespace text {

constexpr int MaxFieldIndex = 20;

// One field or separator of a split: its characters, at most 255.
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

// What a split knows of the delimiters in force: how each byte acts outside quotes, and the
// distinct delimiters when there are few enough to be looked for many bytes at a time.
struct DelimiterSet {
  static constexpr int kMostScanned = 8;
  enum Kind : unsigned char { kOrdinary = 0, kDelimiter = 1, kQuote = 2 };
  std::array<unsigned char, 256> kind{};
  // The distinct delimiters; scanCount is -1 when there are more than kMostScanned.
  std::array<unsigned char, kMostScanned> scanned{};
  int scanCount = 0;
};

// The rules of a split: Delimiters, every character that separates fields (start value blank,
// ",", ";", "=" and tab), and KeepQuotes (on: double quotes stay in the fields; off, the start
// value: they are dropped).
class SplitRules {
 public:
  SplitRules();

  const Text& Delimiters() const { return delimiters_; }
  void SetDelimiters(std::string_view delimiters);
  bool KeepQuotes() const { return keepQuotes_; }
  void SetKeepQuotes(bool keep) { keepQuotes_ = keep; }
  bool IsDelimiter(char c) const {
    return set_.kind[static_cast<unsigned char>(c)] == DelimiterSet::kDelimiter;
  }

  const DelimiterSet& Set() const { return set_; }

 private:
  Text delimiters_;
  bool keepQuotes_ = false;
  DelimiterSet set_;
};

// One line split into Fields(0) to Fields(20) and Separators(-1) (the delimiters before the
// first field) to Separators(20). A field or separator past the last one is empty; the 21st
// field holds its first character only, and no separator follows it.
class FieldSplit {
 public:
  // The split of a line that holds no field.
  FieldSplit() = default;
  FieldSplit(const FieldSplit& other);
  FieldSplit& operator=(const FieldSplit& other);

  FieldText Fields(int index) const;
  FieldText Separators(int index) const;
  // The index of the last field filled, -1 when the line holds no field.
  std::int16_t LastFieldIndex() const { return static_cast<std::int16_t>(count_ - 1); }

 private:
  // The layout is the splitters' business (text/split_writer.h).
  friend class SplitWriter;
  static constexpr std::size_t kLineRoom = 256;
  static constexpr std::size_t kPadding = 32;
  static constexpr std::size_t kPiecesRoom = (2 * MaxFieldIndex + 3) * MaxTextLength + kPadding;
  static constexpr std::size_t kLineAt = (kPiecesRoom + 15) / 16 * 16;
  static constexpr std::size_t kEndsRoom = 2 * MaxFieldIndex + 1 + 64 + 16 + 2;
  void CopyChars(const FieldSplit& other);

  // ends[j] is where piece j ends, the pieces in order Separators(-1), Fields(0),
  // Separators(0), ...; Separators(-1) starts at origin. Field positions count from fieldsAt,
  // separator positions from separatorsAt.
  std::array<std::uint16_t, kEndsRoom> ends_{};
  std::uint16_t origin_ = 0;
  std::uint16_t fieldsAt_ = 0;
  std::uint16_t separatorsAt_ = 0;
  // The characters written: from the start, and from the line's copy at kLineAt on.
  std::uint16_t piecesUsed_ = 0;
  std::uint16_t lineUsed_ = 0;
  int count_ = 0;  // the number of fields
  // Written as far as a split needs, never read beyond: a split of a short line does not
  // clear 11 KiB.
  alignas(16) char chars_[kLineAt + kLineRoom + kPadding];
};

// Whether a split upper-cases the letters a to z outside quotes, as the base file and the
// configuration are read, or keeps them as they stand.
enum class LetterCase { AsItStands, Upper };

// Splits line into Fields and Separators by rules, its letters as letterCase says.
FieldSplit SplitFields(std::string_view line, LetterCase letterCase, const SplitRules& rules);

// The two implementations of SplitFields, which give the same split for every line: one that
// looks at many bytes at a time through bit sets, where this processor has the instructions
// for it, and a plain one that looks at one byte after another. SplitFields uses the fast one
// where it can, unless the build asks for the plain one (KV_PLAIN_SPLITTER).
FieldSplit SplitFieldsPlainly(std::string_view line, LetterCase letterCase,
                              const SplitRules& rules);
FieldSplit SplitFieldsFast(std::string_view line, LetterCase letterCase, const SplitRules& rules);
// The same into split, which is overwritten.
void SplitFieldsPlainlyInto(FieldSplit& split, std::string_view line, LetterCase letterCase,
                            const SplitRules& rules);
void SplitFieldsFastInto(FieldSplit& split, std::string_view line, LetterCase letterCase,
                         const SplitRules& rules);

// text ending in "\"; a text that already ends in one, or one of 255 characters, unchanged.
Text AddTrailingBackslash(std::string_view text);

// Letters a to z upper-cased; every other byte unchanged.
Text UpperAsciiText(std::string_view text);

}  // namespace text
