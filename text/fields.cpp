/*
 * Turns a line and its rules into a value that holds its own fields and separators. SetOf reduces
 * the delimiters to a table of what each byte does, and SplitRules keeps that table in step with
 * the delimiter text. SplitFields hands both to the splitter chosen at build time, and Fields and
 * Separators later cut views out of the result by its piece ends. Those views point into the split
 * itself, so copying one has to copy its characters too.
 */
#include "text/fields.h"

#include <cstring>

#include "platform/ascii_case.h"

namespace text {

namespace {

constexpr std::string_view kStartDelimiters = " ,;=\t";

std::size_t PieceLength(std::size_t start, std::size_t end) {
  const std::size_t length = end - start;
  return length < MaxTextLength ? length : MaxTextLength;
}

// The quote is marked first, so a delimiter list that holds one overrides it. Repeats count once:
// ",,;;" gives scanCount 2. A ninth distinct delimiter turns scanCount to -1, where it stays,
// while kind goes on recording the rest.
DelimiterSet SetOf(std::string_view delimiters) {
  DelimiterSet set;
  set.kind[static_cast<unsigned char>('"')] = DelimiterSet::kQuote;
  // A quote among the delimiters separates like any other delimiter outside quotes.
  for (char c : delimiters) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (set.kind[byte] == DelimiterSet::kDelimiter) continue;
    set.kind[byte] = DelimiterSet::kDelimiter;
    if (set.scanCount >= 0 && set.scanCount < DelimiterSet::kMostScanned) {
      set.scanned[static_cast<std::size_t>(set.scanCount++)] = byte;
    } else {
      set.scanCount = -1;
    }
  }
  return set;
}

}  // namespace

SplitRules::SplitRules() : delimiters_(kStartDelimiters), set_(SetOf(kStartDelimiters)) {}

void SplitRules::SetDelimiters(std::string_view delimiters) {
  delimiters_ = Text(delimiters);
  // Built from the stored copy, so the table and Delimiters() describe the same characters.
  set_ = SetOf(delimiters_.View());
}

FieldSplit::FieldSplit(const FieldSplit& other)
    : ends_(other.ends_),
      origin_(other.origin_),
      fieldsAt_(other.fieldsAt_),
      separatorsAt_(other.separatorsAt_),
      piecesUsed_(other.piecesUsed_),
      lineUsed_(other.lineUsed_),
      count_(other.count_) {
  CopyChars(other);
}

FieldSplit& FieldSplit::operator=(const FieldSplit& other) {
  if (this != &other) {
    ends_ = other.ends_;
    origin_ = other.origin_;
    fieldsAt_ = other.fieldsAt_;
    separatorsAt_ = other.separatorsAt_;
    piecesUsed_ = other.piecesUsed_;
    lineUsed_ = other.lineUsed_;
    count_ = other.count_;
    CopyChars(other);
  }
  return *this;
}

// Only what a split wrote is copied: a copy of a split of a short line moves little.
void FieldSplit::CopyChars(const FieldSplit& other) {
  // The counts used here are this split's own, so both callers must have copied them already.
  std::memcpy(chars_, other.chars_, piecesUsed_);
  std::memcpy(chars_ + kLineAt, other.chars_ + kLineAt, lineUsed_);
}

FieldText FieldSplit::Fields(int index) const {
  if (index < 0 || index >= count_) return FieldText();
  // Piece 0 is Separators(-1), so field k is piece 2k + 1: field 2 runs from ends_[4] to ends_[5].
  const std::size_t start = ends_[static_cast<std::size_t>(2 * index)];
  std::size_t length = PieceLength(start, ends_[static_cast<std::size_t>(2 * index + 1)]);
  if (index == MaxFieldIndex && length > 1) length = 1;
  return FieldText(chars_ + fieldsAt_ + start, length);
}

FieldText FieldSplit::Separators(int index) const {
  // Index -1 is answered even when there is no field, since a line of delimiters alone still has
  // that separator.
  if (index < -1 || index >= MaxFieldIndex || (index >= 0 && index >= count_)) return FieldText();
  const std::size_t start = index < 0 ? origin_ : ends_[static_cast<std::size_t>(2 * index + 1)];
  return FieldText(chars_ + separatorsAt_ + start,
                   PieceLength(start, ends_[static_cast<std::size_t>(2 * index + 2)]));
}

FieldSplit SplitFields(std::string_view line, LetterCase letterCase, const SplitRules& rules) {
  FieldSplit split;
#if defined(KV_PLAIN_SPLITTER)
  SplitFieldsPlainlyInto(split, line, letterCase, rules);
#else
  SplitFieldsFastInto(split, line, letterCase, rules);
#endif
  return split;
}

Text AddTrailingBackslash(std::string_view text) {
  Text result(text);
  // The test for empty comes first because Length() - 1 would wrap round at zero.
  if (result.Empty() || result[result.Length() - 1] != '\\') result.Append('\\');
  return result;
}

Text UpperAsciiText(std::string_view text) {
  Text result(text);
  for (std::size_t i = 0; i < result.Length(); ++i) result[i] = platform::UpperAscii(result[i]);
  return result;
}

}  // namespace text
