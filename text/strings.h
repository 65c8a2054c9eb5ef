#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "text/text.h"

// Small text operations shared by both programs: numbers read from and written to text,
// filling to a width, heap copies of texts, and code page 437 case.

namespace text {

// Number readers. Trailing blanks are cut first; leading blanks are skipped; then an optional
// "+" or "-", then decimal digits (within the signed 32-bit range) or "$" and up to 32 bits of
// hexadecimal digits. On success: true and the value (the 16-bit readers keep its low 16
// bits). On failure: false and value holds the position, counted from 1 in the trimmed text,
// of the first character that breaks the rules (length + 1 after a lone sign or "$"; 1 for
// the empty text).
bool TextToLong(std::string_view text, std::int32_t& value);
bool TextToInt16(std::string_view text, std::int16_t& value);
bool TextToWord16(std::string_view text, std::uint16_t& value);

// The decimal text of value: "-" for a negative value, no blanks, no leading zeros.
Text LongToText(std::int32_t value);

// text with c appended until it is width long; a longer text is returned unchanged.
Text PadWithChar(std::string_view text, char c, std::size_t width);
Text PadRight(std::string_view text, std::size_t width);

// Heap texts: a block of length + 1 bytes holding a length-prefixed text. The handle may be
// none (nullptr).
using HeapText = unsigned char*;
// A new heap text holding text; none when memory is short.
HeapText TextToHeap(std::string_view text);
// The text held; the empty text for none.
Text TextFromHeap(HeapText handle);
// Frees the heap text; nothing for none.
void FreeHeapText(HeapText handle);

// Code page 437 case by the fixed tables (accented letters without a capital form fold to the
// plain capital letter).
unsigned char UpperChar(unsigned char c);
unsigned char LowerChar(unsigned char c);
Text UpperText(std::string_view text);
Text LowerText(std::string_view text);

namespace detail {

// The reader behind the three above, for any text.
bool ReadNumber(std::string_view text, std::int32_t& value);

// The n digit characters at chars (n at most the size of Word) as the values of the bytes of
// word, the first in the lowest byte, behind "0" digits up to the size of Word; false when one
// of them is no digit. The characters are read in two pieces that stay inside the text.
template <typename Word>
bool ReadDigitBytes(const unsigned char* chars, std::size_t n, Word& word) {
  using Half = std::conditional_t<sizeof(Word) == 8, std::uint32_t, std::uint16_t>;
  constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xFF;
  Word gathered = chars[0];
  if (n >= sizeof(Half)) {
    Half low;
    Half high;
    std::memcpy(&low, chars, sizeof low);
    std::memcpy(&high, chars + n - sizeof high, sizeof high);
    gathered = low | (Word{high} << (8 * (n - sizeof high)));
  }
  // Moved up to the top bytes, with "0" digits before them.
  const auto pad = static_cast<unsigned>(8 * (sizeof(Word) - n));
  gathered = (gathered << pad) | ((kOnes * '0') & ((Word{1} << pad) - 1));
  // Every byte "0" to "9": its high half 3, and still 3 with 6 added.
  constexpr Word kHighHalves = kOnes * 0xF0;
  if (((gathered & kHighHalves) | (((gathered + kOnes * 6) & kHighHalves) >> 4)) != kOnes * 0x33) {
    return false;
  }
  word = gathered - kOnes * '0';
  return true;
}

// One to eight plain decimal digits, as most numbers of a base file line are, read in one
// word without a branch per digit (the short numbers of an address in half a word): true and
// the value; false for any other text.
inline bool ReadPlainDigits(std::string_view text, std::uint32_t& value) {
  const std::size_t n = text.size();
  if (n - 1 >= 8 || std::endian::native != std::endian::little) return false;
  const unsigned char* chars = reinterpret_cast<const unsigned char*>(text.data());
  if (n <= 4) {
    std::uint32_t word = 0;
    if (!ReadDigitBytes(chars, n, word)) return false;
    // Pairs, then the two pairs.
    word = word * 10 + (word >> 8);
    value = (word & 0xFF) * 100 + ((word >> 16) & 0xFF);
    return true;
  }
  std::uint64_t word = 0;
  if (!ReadDigitBytes(chars, n, word)) return false;
  // Pairs, then fours, then all eight digits combined by multiplication.
  word = word * 10 + (word >> 8);
  constexpr std::uint64_t kPairs = 0x000000FF000000FFu;
  word = (((word & kPairs) * (100 + (std::uint64_t{1000000} << 32))) +
          (((word >> 16) & kPairs) * (1 + (std::uint64_t{10000} << 32)))) >>
         32;
  value = static_cast<std::uint32_t>(word);
  return true;
}

}  // namespace detail

inline bool TextToLong(std::string_view text, std::int32_t& value) {
  std::uint32_t digits = 0;
  if (detail::ReadPlainDigits(text, digits)) {
    value = static_cast<std::int32_t>(digits);
    return true;
  }
  return detail::ReadNumber(text, value);
}

// The 16-bit readers keep the low 16 bits of what the reader gives.
inline bool TextToInt16(std::string_view text, std::int16_t& value) {
  std::uint32_t digits = 0;
  if (detail::ReadPlainDigits(text, digits)) {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(digits));
    return true;
  }
  std::int32_t wide = 0;
  const bool ok = detail::ReadNumber(text, wide);
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(wide));
  return ok;
}

inline bool TextToWord16(std::string_view text, std::uint16_t& value) {
  std::uint32_t digits = 0;
  if (detail::ReadPlainDigits(text, digits)) {
    value = static_cast<std::uint16_t>(digits);
    return true;
  }
  std::int32_t wide = 0;
  const bool ok = detail::ReadNumber(text, wide);
  value = static_cast<std::uint16_t>(wide);
  return ok;
}

}  // namespace text
