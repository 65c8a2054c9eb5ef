#include "text/strings.h"

#include <algorithm>
#include <array>

#include "platform/ascii_case.h"

namespace text {

namespace {

constexpr unsigned char kNotHex = 0xFF;

constexpr std::array<unsigned char, 256> MakeHexValues() {
  std::array<unsigned char, 256> table{};
  table.fill(kNotHex);
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<unsigned char>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<unsigned char>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 10);
  return table;
}
constexpr std::array<unsigned char, 256> kHexValues = MakeHexValues();

}  // namespace

// Reads text as one number. On failure position is the 1-based place, in text with its
// trailing blanks cut, of the character that broke the rules.
bool ReadNumber(std::string_view text, Overflow overflow, std::int32_t& value) {
  // Most numbers of a base file line are up to nine plain digits, which cannot go out of
  // range: they are read in one pass before any of the rules below is looked at.
  if (!text.empty() && text.size() <= 9) {
    std::uint32_t plain = 0;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
      const unsigned digit = static_cast<unsigned char>(text[at]) - unsigned{'0'};
      if (digit > 9) break;
      plain = plain * 10 + digit;
    }
    if (at == text.size()) {
      value = static_cast<std::int32_t>(plain);
      return true;
    }
  }
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto fail = [&value](std::size_t at) {
    value = static_cast<std::int32_t>(at + 1);
    return false;
  };

  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  std::uint32_t magnitude = 0;
  if (i < n && text[i] == '$') {
    ++i;
    if (i == n) return fail(i);
    for (; i < n; ++i) {
      const unsigned digit = kHexValues[static_cast<unsigned char>(text[i])];
      if (digit == kNotHex) return fail(i);
      // A ninth significant digit.
      if (overflow == Overflow::Refused && magnitude > 0x0FFFFFFFu) return fail(i);
      magnitude = magnitude * 16 + digit;
    }
  } else {
    if (i == n) return fail(i);
    // A negative number may reach one further than a positive one; a wrapped one goes on
    // modulo 2^64, whose low 32 bits are those of the number modulo 2^32.
    const std::uint64_t limit = overflow == Overflow::Wrapped ? UINT64_MAX
                                : negative                    ? 2147483648u
                                                              : 2147483647u;
    std::uint64_t wide = 0;
    for (; i < n; ++i) {
      const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9) return fail(i);
      // Checked without a division: this runs for every digit of a base file line.
      wide = wide * 10 + digit;
      if (wide > limit) return fail(i);
    }
    magnitude = static_cast<std::uint32_t>(wide);
  }
  // Two's complement wrap: "$FFFFFFFF" is -1 and "-$10" is -16.
  if (negative) magnitude = 0u - magnitude;
  value = static_cast<std::int32_t>(magnitude);
  return true;
}

bool TextToLong(std::string_view text, std::int32_t& value) {
  return ReadNumber(text, Overflow::Refused, value);
}

// The 16-bit readers keep the low 16 bits of what the reader gives.
bool TextToInt16(std::string_view text, std::int16_t& value) {
  std::int32_t wide = 0;
  const bool ok = TextToLong(text, wide);
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(wide));
  return ok;
}

bool TextToWord16(std::string_view text, std::uint16_t& value) {
  std::int32_t wide = 0;
  const bool ok = TextToLong(text, wide);
  value = static_cast<std::uint16_t>(wide);
  return ok;
}

namespace {

constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(platform::UpperAscii(static_cast<char>(c)));
  }
  // Codes 0x81 to 0xA7; letters without a capital in code page 437 fold to the plain capital.
  constexpr unsigned char accented[] = {
      0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45,  // 81-8A
      0x49, 0x49, 0x49, 0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99,  // 8B-94
      0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E,  // 95-9E
      0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0x41, 0x4F,        // 9F-A7
  };
  for (int k = 0; k < 0xA7 - 0x81 + 1; ++k) table[0x81 + k] = accented[k];
  return table;
}

constexpr std::array<unsigned char, 256> MakeLowerTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<unsigned char>(platform::FoldCase(static_cast<char>(c)));
  }
  table[0x80] = 0x87;
  table[0x8E] = 0x84;
  table[0x8F] = 0x86;
  table[0x90] = 0x82;
  table[0x92] = 0x91;
  table[0x99] = 0x94;
  table[0x9A] = 0x81;
  table[0xA5] = 0xA4;
  return table;
}

constexpr std::array<unsigned char, 256> kUpperTable = MakeUpperTable();
constexpr std::array<unsigned char, 256> kLowerTable = MakeLowerTable();

Text MapText(std::string_view chars, const std::array<unsigned char, 256>& table) {
  Text result(chars);
  for (std::size_t i = 0; i < result.Length(); ++i) {
    result[i] = static_cast<char>(table[static_cast<unsigned char>(result[i])]);
  }
  return result;
}

}  // namespace

Text LongToText(std::int32_t value) {
  char digits[12];
  std::size_t at = sizeof digits;
  // Work on the magnitude as unsigned so that the lowest value has one too.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    digits[--at] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--at] = '-';
  return Text(std::string_view(digits + at, sizeof digits - at));
}

Text PadWithChar(std::string_view text, char c, std::size_t width) {
  Text result(text);
  const std::size_t target = std::min(width, MaxTextLength);
  while (result.Length() < target) result.Append(c);
  return result;
}

Text PadRight(std::string_view text, std::size_t width) { return PadWithChar(text, ' ', width); }

unsigned char UpperChar(unsigned char c) { return kUpperTable[c]; }
Text UpperText(std::string_view text) { return MapText(text, kUpperTable); }
Text LowerText(std::string_view text) { return MapText(text, kLowerTable); }

}  // namespace text
