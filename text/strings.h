#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/text.h"

// Small text operations shared by both programs: numbers read from and written to text,
// filling to a width, and code page 437 case.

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

// What a number beyond 32 bits is: Refused, as the readers above refuse it (a record's
// numbers must fit their fields), or Wrapped, taken modulo 2^32 while it is read (a date or
// time picture's field keeps the low 16 bits of the number as written, however many digits it
// has, and those survive the wrap).
enum class Overflow { Refused, Wrapped };
// The one reader behind them all: TextToLong's rules, with overflow deciding what a number
// beyond 32 bits gives.
bool ReadNumber(std::string_view text, Overflow overflow, std::int32_t& value);

// The decimal text of value: "-" for a negative value, no blanks, no leading zeros.
Text LongToText(std::int32_t value);

// text with c appended until it is width long; a longer text is returned unchanged.
Text PadWithChar(std::string_view text, char c, std::size_t width);
Text PadRight(std::string_view text, std::size_t width);

// Code page 437 case by the fixed tables (accented letters without a capital form fold to the
// plain capital letter).
unsigned char UpperChar(unsigned char c);
Text UpperText(std::string_view text);
Text LowerText(std::string_view text);

}  // namespace text
