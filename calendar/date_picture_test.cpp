/*
 * Checks reading dates from text by a picture and writing them back. The reading tests share a
 * fixture whose fixed clock supplies the default month and year; the writing tests need no clock,
 * since their result depends on the arguments alone. Day numbers in the tables count from 1
 * January 1600 as day 0, so they also tie these functions to the day arithmetic.
 */
#include "calendar/date_picture.h"

#include <gtest/gtest.h>

#include "calendar/test_clock.h"

namespace calendar {
namespace {

using testing::At;
using testing::FixedClock;

// Started on 15 August 2023: a missing month reads 8 and a missing year 2023.
class DatePictureTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the clock is in place before the body runs
  // and Start() gives August 2023.
  FixedClock clock_{At(2023, 8, 15, 2)};
};

TEST_F(DatePictureTest, ParseDatePicture) {
  // The values after ok are what dmy must hold, on failure as well. A field that cannot be read
  // gives -1, while 31-04-2001 keeps its readable values and fails only as a date. "$F" and "$C"
  // are read as hexadecimal, 15 and 12. In the last row the picture has 21 characters and the text
  // 20: only the cut makes their lengths equal, and without it the defaults would be read.
  const struct {
    std::string_view picture, text;
    bool ok;
    std::int16_t day, month, year;
  } cases[] = {
      {"DD-MM-YYYY", "21-12-2024", true, 21, 12, 2024},
      {"dd-mm-yyyy", "01-05-2001", true, 1, 5, 2001},
      {"dd-mm-yyyy", " 1-05-2001", true, 1, 5, 2001},
      {"dd-mm-yyyy", "01-5 -2001", true, 1, 5, 2001},
      {"dd-mm-yyyy", "+1-05-2001", true, 1, 5, 2001},
      {"dd-mm-yyyy", "$F-$C-2001", true, 15, 12, 2001},
      // Characters under literals are not compared with the picture.
      {"dd-mm-yyyy", "01/05/2001", true, 1, 5, 2001},
      {"dd-mm-yyyy", "  -05-2001", false, -1, 5, 2001},
      {"dd-mm-yyyy", "0a-05-2001", false, -1, 5, 2001},
      {"dd-mm-yyyy", "-1-05-2001", false, -1, 5, 2001},
      {"dd-mm-yyyy", "31-04-2001", false, 31, 4, 2001},
      {"dd-mm-yyyy", "29-02-1900", false, 29, 2, 1900},
      {"dd-mm-yyyy", "29-02-2000", true, 29, 2, 2000},
      {"dd-mm-yyyy", "01-05-4000", false, 1, 5, 4000},
      {"dd-mm-yyyy", "01-05-  99", true, 1, 5, 99},
      // A two-digit year is handed back as written; only the check expands it.
      {"dd-mm-yy", "01-05-01", true, 1, 5, 1},
      {"m yyyy", "5 2001", true, 1, 5, 2001},
      // A text not as long as the picture reads the defaults.
      {"dd-mm-yyyy", "1-5-2001", true, 1, 8, 2023},
      {"m yyyy", "12 2001", true, 1, 8, 2023},
      {"xx-xx", "01-05", true, 1, 8, 2023},
      {"", "", true, 1, 8, 2023},
      {"mm_yyyy", "05_2001", true, 1, 5, 2001},
      {"yyyy", "2001", true, 1, 8, 2001},
      {"mm", "05", true, 1, 5, 2023},
      // Both are cut to 20 characters first.
      {"dd-mm-yyyy          xxxxx", "01-05-2001          junk!", true, 1, 5, 2001},
      {"dd-mm-yyyy          x", "01-05-2001          ", true, 1, 5, 2001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.picture << "\" \"" << c.text << '"');
    // Made anew for each row, so a value left by the row before cannot satisfy a check.
    DMY dmy;
    EXPECT_EQ(ParseDatePicture(c.picture, c.text, clock_.Start(), dmy), c.ok);
    EXPECT_EQ(dmy.day, c.day);
    EXPECT_EQ(dmy.month, c.month);
    EXPECT_EQ(dmy.year, c.year);
  }
}

TEST_F(DatePictureTest, DayFromText) {
  // 146583 is 1 May 2001 and 146614 is 31 days later. With "yy" the text "01" means 1901, so the
  // number is about a hundred years lower. A text of the wrong length is no error: it gives the
  // default date, not NoDay.
  const struct {
    std::string_view picture, text;
    DayNumber expected;
  } cases[] = {
      {"dd-mm-yyyy", "01-05-2001", 146583}, {"dd-mm-yyyy", "01-06-2001", 146614},
      {"dd-mm-yy", "01-05-01", 110058},  // 1 May 1901
      {"dd-mm-yyyy", "31-04-2001", NoDay},  {"dd-mm-yyyy", "  -05-2001", NoDay},
      {"dd-mm-yyyy", "1-5-2001", 154710},  // 1 August 2023, the defaults
      {"mm_yyyy", "05_2001", 146583},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.picture << "\" \"" << c.text << '"');
    EXPECT_EQ(DayFromText(c.picture, c.text, clock_.Start()), c.expected);
  }
}

TEST(FormatDatePicture, WritesTheDateIntoThePicture) {
  // A run wider than the value is padded on the left, so "yyyyy" gives "02001"; a narrower one
  // keeps the last digits, so month 12 under "m" gives "2". The cut comes first: of "yyyyy"
  // starting at the 20th character one letter is left, and 2001 leaves its final 1 there.
  const struct {
    std::string_view picture;
    DayNumber day;
    std::string_view expected;
  } cases[] = {
      // 1 May 2001
      {"dd-mm-yyyy", 146583, "01-05-2001"},
      {"DD-MM-YYYY", 146583, " 1- 5-2001"},
      {"d/m/yy", 146583, "1/5/01"},
      {"mm_yyyy", 146583, "05_2001"},
      {"yyyy_mm", 146583, "2001_05"},
      {"MM_YYYY", 146583, " 5_2001"},
      {"mmm yyyy", 146583, "005 2001"},
      {"yyyyy", 146583, "02001"},
      {"dd.mm.yyyy dd", 146583, "01.05.2001 dd"},
      // 21 December 2024
      {"dd-mm-yyyy", 155218, "21-12-2024"},
      {"DD-MM-YYYY", 155218, "21-12-2024"},
      {"mmm_yyyy", 155218, "012_2024"},
      {"m_yy", 155218, "2_24"},
      // The ends of the range.
      {"dd-mm-yyyy", 0, "01-01-1600"},
      {"dd-mm-yyyy", 59, "29-02-1600"},
      {"dd-mm-yyyy", 876581, "31-12-3999"},
      // No date: every picture letter, in every run, becomes a blank.
      {"dd-MM-Yy", NoDay, "  -  -  "},
      {"mm_yyyy", NoDay, "  _    "},
      {"dd.mm.yyyy dd", NoDay, "  .  .       "},
      // Cut to 20 characters, then filled.
      {"dd-mm-yyyy 0123456789012345", 146583, "01-05-2001 012345678"},
      {"0123456789012345678yyyyy", 146583, "01234567890123456781"},
      {"0123456789012345678yyyyy", NoDay, "0123456789012345678 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.picture << "\" " << c.day);
    EXPECT_EQ(FormatDatePicture(c.picture, c.day).View(), c.expected);
  }
}

TEST(FormatDMYPicture, WritesTheValuesUnchecked) {
  // Month 13 and 31 February are written as given, for no check is made. Only the year is changed:
  // 99 becomes 1999, while -1 is not expanded and is padded to "00-1".
  const struct {
    std::string_view picture;
    std::int16_t day, month, year;
    std::string_view expected;
  } cases[] = {
      {"dd-mm-yyyy", 5, 13, 99, "05-13-1999"},
      {"dd-mm-yy", 1, 5, 2001, "01-05-01"},
      {"dd-mm-yyyy", 31, 2, 2001, "31-02-2001"},
      {"ddd", -5, 0, 0, "0-5"},
      {"yyyy", 0, 0, -1, "00-1"},
      {"dd mm", 1, 5, 2001, "01 05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << '"' << c.picture << "\" " << c.day << "." << c.month << "." << c.year);
    EXPECT_EQ(FormatDMYPicture(c.picture, c.day, c.month, c.year).View(), c.expected);
  }
}

}  // namespace
}  // namespace calendar
