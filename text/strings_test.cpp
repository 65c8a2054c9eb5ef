/*
 * Exercises the number readers, the decimal writer, padding and the case mapping, mostly through
 * tables of inputs and expected results. The readers hand back either a number or a 1-based
 * failure position through the same output parameter, so the tests compare that parameter whether
 * or not the read succeeds. A generated run of short texts supplements the fixed cases and uses
 * the C library as its reference for plain decimal numbers.
 */
#include "text/strings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "text/text_test_print.h"

namespace text {
namespace {

struct NumberCase {
  std::string input;
  bool ok;
  std::int32_t value;  // the number, or the failure position
};

// Positions count skipped leading blanks but not trailing ones, which are cut first. For "  -" the
// sign stands at index 2 and the missing digit at index 3, so the position is 4. Leading zeros use
// up no hexadecimal range: "$000000001" is 1, while "$100000000" fails at its ninth significant
// digit, position 10.
TEST(TextToLong, ReadsNumbersAndGivesFailurePositions) {
  const NumberCase cases[] = {
      {"123  ", true, 123},
      {"  123", true, 123},
      {"  +7  ", true, 7},
      {"-0", true, 0},
      {"12 3", false, 3},
      {"", false, 1},
      {"   ", false, 1},
      {"$1F", true, 31},
      {"$1f", true, 31},
      {"-$10", true, -16},
      {"+$a", true, 10},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 10},
      {"-2147483648", true, INT32_MIN},
      {"-2147483649", false, 11},
      {"99999999999", false, 10},
      {"$FFFFFFFF", true, -1},
      {"$000000001", true, 1},
      {"$100000000", false, 10},
      {"+", false, 2},
      {"-", false, 2},
      {"  -", false, 4},
      {"$", false, 2},
      {"-$", false, 3},
      {"$G", false, 2},
      {"0x10", false, 2},
      {"--1", false, 2},
      {"+-1", false, 2},
      {"\t5", false, 1},
      {"5\t", false, 2},
      {"1.5", false, 2},
      {"12a", false, 3},
      {"  12 x", false, 5},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    // No case expects 12345, so a reader that forgot to store a number or position would fail the
    // comparison below.
    std::int32_t value = 12345;
    EXPECT_EQ(TextToLong(c.input, value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

TEST(TextToLong, ShortDigitTextsReadAsStrtollReadsThem) {
  // Every text of one to nine characters from digits and their neighbours in the code table
  // comes out as the C library reads a plain decimal number, and the 16-bit reader keeps its
  // low 16 bits.
  const std::string alphabet = std::string("0123456789/:") + '\x00' + '\xff' + " -$A";
  // A fixed seed gives the same texts on each run, so a failure can be repeated. The shift drops
  // the low bits, which have short cycles in a generator modulo a power of two.
  std::uint32_t seed = 7;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 200000; ++round) {
    // One to nine characters keeps each text within the length that ReadNumber's plain-digit pass
    // accepts. A text with any other character leaves that pass and goes through the general
    // rules, so both routes are exercised.
    const std::size_t length = 1 + next() % 9;
    std::string number;
    for (std::size_t i = 0; i < length; ++i) {
      // Mostly digits, so that most texts are numbers.
      number += next() % 4 != 0 ? static_cast<char>('0' + next() % 10)
                                : alphabet[next() % alphabet.size()];
    }
    // Only plain digits are a decimal number the C library and this reader agree on.
    const bool plain = number.find_first_not_of("0123456789") == std::string::npos;
    if (!plain) {
      std::int32_t position = 0;
      const std::size_t firstBad = number.find_first_not_of("0123456789");
      // The position is predictable only when digits lead up to a character that cannot be a
      // trailing blank. "12:4" must fail at 3, but "12 " is a valid number, and a first blank, "-"
      // or "$" brings other rules into play. Texts outside this condition are left to the fixed
      // cases above.
      if (number[firstBad] != ' ' && number[0] != ' ' && number[0] != '-' && number[0] != '$') {
        ASSERT_FALSE(TextToLong(number, position)) << number;
        ASSERT_EQ(position, static_cast<std::int32_t>(firstBad + 1)) << number;
      }
      continue;
    }
    // Base 10 is given explicitly so that leading zeros do not mean octal. The cast loses nothing,
    // as nine digits reach at most 999999999.
    const std::int32_t expected =
        static_cast<std::int32_t>(std::strtoll(number.c_str(), nullptr, 10));
    // No plain text of up to nine digits can pass the signed 32-bit limit, so success is expected
    // for each one that gets here.
    const bool expectedOk = true;
    std::int32_t value = 0;
    ASSERT_EQ(TextToLong(number, value), expectedOk) << number;
    ASSERT_EQ(value, expected) << number;
    std::int16_t value16 = 0;
    ASSERT_EQ(TextToInt16(number, value16), expectedOk) << number;
    ASSERT_EQ(value16, static_cast<std::int16_t>(static_cast<std::uint16_t>(expected))) << number;
  }
  // Eight digits and a run of leading zeros are pinned down here, whatever the generator happens
  // to produce.
  std::int32_t value = 0;
  EXPECT_TRUE(TextToLong("99999999", value));
  EXPECT_EQ(value, 99999999);
  EXPECT_TRUE(TextToLong("00000007", value));
  EXPECT_EQ(value, 7);
}

// Both 16-bit readers succeed on whatever TextToLong accepts and then drop the high bits: 70000 -
// 65536 = 4464 for both, while 40000 becomes 40000 - 65536 = -25536 only in the signed one. On
// failure the position takes the same path, so "12x" gives 3 from each.
TEST(TextToInt16, KeepsTheLow16BitsWithoutARangeCheck) {
  const struct {
    std::string input;
    bool ok;
    std::int16_t int16;
    std::uint16_t word16;
  } cases[] = {
      {"40000", true, -25536, 40000},
      {"70000", true, 4464, 4464},
      {"65535", true, -1, 65535},
      {"-1", true, -1, 65535},
      {"32767", true, 32767, 32767},
      {"$FFFF", true, -1, 65535},
      {"", false, 1, 1},
      {"12x", false, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    std::int16_t int16 = 0;
    std::uint16_t word16 = 0;
    EXPECT_EQ(TextToInt16(c.input, int16), c.ok);
    EXPECT_EQ(int16, c.int16);
    EXPECT_EQ(TextToWord16(c.input, word16), c.ok);
    EXPECT_EQ(word16, c.word16);
  }
}

// Wrapping removes only the range check. 99999999999 less 23 times 4294967296 leaves 1215752191,
// and a minus sign is applied after the wrap, so "-4294967297" becomes -1. In "99999999999x" the
// refusing read stops at the tenth digit, while the wrapping read gets as far as the "x" at
// position 12.
TEST(ReadNumber, RefusesOrWrapsANumberBeyond32Bits) {
  const struct {
    std::string input;
    bool refusedOk;
    std::int32_t refused;  // the value, or the failure position
    bool wrappedOk;
    std::int32_t wrapped;
  } cases[] = {
      {"123", true, 123, true, 123},
      {" -$10 ", true, -16, true, -16},
      {"2147483648", false, 10, true, INT32_MIN},
      {"-2147483649", false, 11, true, INT32_MAX},
      {"99999999999", false, 10, true, 1215752191},
      {"-4294967297", false, 11, true, -1},
      // Past 64 bits as well: the low 32 bits stay those of the number as written.
      {"99999999999999999999", false, 10, true, 1661992959},
      {"1000000000000000000000000000000", false, 11, true, 1073741824},
      {"$100000000", false, 10, true, 0},
      {"$123456789", false, 10, true, 591751049},
      // Every other rule is the same for both.
      {"12x", false, 3, false, 3},
      {"99999999999x", false, 10, false, 12},
      {"", false, 1, false, 1},
      {"-$", false, 3, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    std::int32_t value = 0;
    EXPECT_EQ(ReadNumber(c.input, Overflow::Refused, value), c.refusedOk);
    EXPECT_EQ(value, c.refused);
    EXPECT_EQ(ReadNumber(c.input, Overflow::Wrapped, value), c.wrappedOk);
    EXPECT_EQ(value, c.wrapped);
  }
}

// INT32_MIN is the edge case: its magnitude 2147483648 has no positive signed form, so LongToText
// must negate it as unsigned.
TEST(LongToText, WritesDecimalWithoutBlanksOrLeadingZeros) {
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {
      {-5, "-5"},
      {0, "0"},
      {7, "7"},
      {1000, "1000"},
      {INT32_MAX, "2147483647"},
      {INT32_MIN, "-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LongToText(c.value), c.text);
  }
}

// The width is a minimum, not a limit: "abcdef" at width 3 stays whole. A width of 1000 stops at
// 255, the most a Text holds; without that bound the fill loop could never reach its target.
TEST(PadWithChar, FillsToTheWidthAndNeverCuts) {
  EXPECT_EQ(PadRight("ab", 5), "ab   ");
  EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
  EXPECT_EQ(PadRight("abc", 3), "abc");
  EXPECT_EQ(PadRight("", 0), "");
  EXPECT_EQ(PadWithChar("7", '0', 3), "700");
  EXPECT_EQ(PadWithChar("", '-', 255), std::string(255, '-'));
  EXPECT_EQ(PadWithChar("x", '-', 1000).Length(), 255u);
}

// Code page 437 case, every code of both tables.
TEST(CaseTables, MapEveryCode) {
  // Lists only the codes above ASCII that change. A code missing here and outside the ASCII
  // letters must map to itself, as 0x80 does for capitals.
  const std::map<int, int> upperAccented = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F},
      {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
      {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55},
      {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55},
      {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F},
  };
  const std::map<int, int> lowerAccented = {
      {0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
      {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4},
  };
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE("code " + std::to_string(c));
    int upper = c;
    if (c >= 'a' && c <= 'z') upper = c - 32;
    if (auto it = upperAccented.find(c); it != upperAccented.end()) upper = it->second;
    int lower = c;
    if (c >= 'A' && c <= 'Z') lower = c + 32;
    if (auto it = lowerAccented.find(c); it != lowerAccented.end()) lower = it->second;
    EXPECT_EQ(UpperChar(static_cast<unsigned char>(c)), upper);
    // The count-and-character constructor keeps code 0 as a one-character string, where a C string
    // would end before it.
    EXPECT_EQ(LowerText(std::string(1, static_cast<char>(c))).View(),
              std::string(1, static_cast<char>(lower)));
  }
}

// The literals are split after \xE1 because a hexadecimal escape takes in as many hexadecimal
// digits as follow, and the next "e" or "E" would be read as part of it.
TEST(CaseTexts, ConvertEveryCharacter) {
  // "Grüße àé" and "ÄÖÜ ABC" in code page 437.
  EXPECT_EQ(UpperText("Gr\x81\xE1"
                      "e \x85\x82"),
            "GR\x9A\xE1"
            "E A\x90");
  EXPECT_EQ(LowerText("\x8E\x99\x9A ABC"), "\x84\x94\x81 abc");
  // The tables are not inverses: â folds to A, which lowers to a.
  EXPECT_EQ(LowerText(UpperText("\x83")), "a");
  // The cut to 255 comes from building the Text, before any character is mapped.
  EXPECT_EQ(UpperText(std::string(300, 'b')), std::string(255, 'B'));
}

}  // namespace
}  // namespace text
