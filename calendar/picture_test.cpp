/*
 * Checks the rules for reading a number under a picture's letter run and for writing one into it,
 * with tables of pictures, texts and expected results. Reading goes through TakePictureField,
 * which leaves its inputs alone; filling and replacing change a text::Text in place, so those
 * tests build a fresh one for each row.
 */
#include "calendar/picture.h"

#include <gtest/gtest.h>

#include <string>

namespace calendar {
namespace {

// Both values differ from each other and from every number the rows expect, so an unreadable
// field, an absent field and a successful read cannot be mistaken for one another.
constexpr std::int16_t kBad = -99;
constexpr std::int16_t kAbsent = 77;

// The wrapped results follow from the low 16 bits: 70000 - 65536 = 4464, 40000 - 65536 = -25536,
// and $123456789 keeps $6789, which is 26505. Only spaces are skipped, so a tab between digits
// makes the field unreadable.
TEST(TakePictureField, ReadsTheNumberUnderTheFirstRun) {
  // A row holds a view into this string, so it has to outlive the table.
  const std::string twentyD(20, 'd');
  const struct {
    std::string_view picture, text;
    char letter;
    std::int16_t expected;
  } cases[] = {
      {"dd", "12", 'd', 12},
      {"dd", " 7", 'd', 7},
      {"dd", "7 ", 'd', 7},
      {"dddd", "1 2 ", 'd', 12},
      {"Dd", "12", 'd', 12},
      {"xd", "12", 'd', 2},
      {"dd-dd", "12-34", 'd', 12},
      {"MM-mm", "05-07", 'm', 5},  // the earlier run, whatever its case
      {"mm-MM", "05-07", 'm', 5},
      {"dddddd", "+00012", 'd', 12},
      {"dddd", "-012", 'd', -12},
      {"dddd", "$1F ", 'd', 31},
      {"dddd", "$fF0", 'd', 4080},
      {"dddd", "-$10", 'd', -16},
      {"dddd", "- 12", 'd', -12},
      // Kept as the low 16 bits, however many digits were written.
      {"ddddd", "70000", 'd', 4464},
      {"ddddd", "65535", 'd', -1},
      {"ddddd", "40000", 'd', -25536},
      {"dddddd", "-32768", 'd', -32768},
      {"dddddd", "-32769", 'd', 32767},
      {"dddddddddddd", "123456789012", 'd', 6676},
      {"dddddddddd", "$123456789", 'd', 26505},
      {twentyD, "99999999999999999999", 'd', -1},
      // Picture and text are cut to 20 characters before their lengths are compared.
      {"xxxxxxxxxxxxxxxxxxxdddddd", "xxxxxxxxxxxxxxxxxxx123456", 'd', 1},
      {"xxxxxxxxxxxxxxxxxxxdddddd", "xxxxxxxxxxxxxxxxxxx1", 'd', 1},
      // Refused conversions.
      {"dd", "  ", 'd', kBad},
      {"ddd", "$  ", 'd', kBad},
      {"ddd", "+  ", 'd', kBad},
      {"ddd", "+$ ", 'd', kBad},
      {"ddd", "1+2", 'd', kBad},
      {"ddd", "--1", 'd', kBad},
      {"ddd", "$-1", 'd', kBad},
      {"dd", "0x", 'd', kBad},
      {"ddd", "1\t2", 'd', kBad},
      {"dd", "$G", 'd', kBad},
      // Absent: no such letter, or a text not as long as the picture.
      {"mm", "12", 'd', kAbsent},
      {"", "", 'd', kAbsent},
      {"dd", "123", 'd', kAbsent},
      {"dd", "1", 'd', kAbsent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.picture << "\" \"" << c.text << '"');
    EXPECT_EQ(TakePictureField(c.picture, c.text, c.letter, kBad, kAbsent), c.expected);
  }
}

// Each blank position is filled by the case of its own letter, so 5 turns "Dd" into " 5" and "dD"
// into "05". The minus sign is placed like a digit: -5 becomes "0-5" in three places and just "5"
// in one.
TEST(FillPictureRun, WritesTheFirstRunFromTheRight) {
  const std::string twentyFiveY(25, 'y');
  const struct {
    std::string_view picture;
    char letter;
    std::int16_t number;
    std::string_view expected;
  } cases[] = {
      {"dd", 'd', 5, "05"},
      {"DD", 'd', 5, " 5"},
      {"Dd", 'd', 5, " 5"},
      {"dD", 'd', 5, "05"},
      {"yyyy", 'y', 2001, "2001"},
      {"yyyyy", 'y', 2001, "02001"},
      {"yy", 'y', 2001, "01"},
      {"m", 'm', 12, "2"},
      {"dd", 'd', -5, "-5"},
      {"d", 'd', -5, "5"},
      {"ddd", 'd', -5, "0-5"},
      {"DDD", 'd', -5, " -5"},
      {"yyyyyyyyyyyyyyyyyyyy", 'y', -32768, "00000000000000-32768"},
      {"dd.dd", 'd', 7, "07.dd"},
      {"MM mm", 'm', 5, "MM 05"},  // a lower-case run is preferred
      {"Mm mm", 'm', 5, " 5 mm"},
      {"hh:mm:ss", 'm', 5, "hh:05:ss"},
      {"xy", 'd', 5, "xy"},
      {"", 'd', 5, ""},
      // A run longer than 20 is written in its last 20 positions only.
      {twentyFiveY, 'y', 1, "yyyyy00000000000000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.picture << "\" " << c.number);
    text::Text picture(c.picture);
    FillPictureRun(picture, c.letter, c.number);
    EXPECT_EQ(picture.View(), c.expected);
  }
}

// Unlike FillPictureRun, which writes one run, this reaches every place: in "dD-xd" the last
// letter changes as well as the leading pair.
TEST(ReplacePictureLetter, ReplacesEveryOccurrenceInEitherCase) {
  const struct {
    std::string_view picture;
    char letter, c;
    std::string_view expected;
  } cases[] = {
      {"dD-xd", 'd', '*', "**-x*"},
      {"mM_yY", 'y', ' ', "mM_  "},
      {"abc", 'd', ' ', "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    text::Text picture(c.picture);
    ReplacePictureLetter(picture, c.letter, c.c);
    EXPECT_EQ(picture.View(), c.expected);
  }
}

TEST(CutPicture, KeepsTheFirstTwentyCharacters) {
  EXPECT_EQ(CutPicture("").View(), "");
  EXPECT_EQ(CutPicture("mm_yyyy").View(), "mm_yyyy");
  EXPECT_EQ(CutPicture("0123456789abcdefghijKLMNO").View(), "0123456789abcdefghij");
}

}  // namespace
}  // namespace calendar
