/*
 * Checks the splitting and joining of a day's seconds, the bounds of a time, and the reading and
 * writing of time pictures, with a table of rows for each. The count 32703, which is 9:05:03,
 * recurs so that splitting, joining and formatting can be compared with each other.
 */
#include "calendar/time_picture.h"

#include <gtest/gtest.h>

namespace calendar {
namespace {

// 32703 / 3600 gives 9 hours, the remaining 303 gives 5 minutes, and 3 seconds are left.
TEST(HMSFromCount, SplitsTheSecondsOfTheDay) {
  const struct {
    SecondOfDay count;
    std::int16_t hours, minutes, seconds;
  } cases[] = {
      {0, 0, 0, 0},     {59, 0, 0, 59},      {3661, 1, 1, 1},
      {32703, 9, 5, 3}, {86399, 23, 59, 59}, {NoTime, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const HMS hms = HMSFromCount(c.count);
    EXPECT_EQ(hms.hours, c.hours);
    EXPECT_EQ(hms.minutes, c.minutes);
    EXPECT_EQ(hms.seconds, c.seconds);
  }
}

// 255 hours wrap to 255 % 24 = 15, so the last row is 54000 + 15300 + 255 = 69555. Minutes and
// seconds of 60 carry over: 0, 60, 60 gives 3660.
TEST(CountFromHMS, WrapsHoursAndTheDay) {
  const struct {
    std::uint8_t hours, minutes, seconds;
    SecondOfDay expected;
  } cases[] = {
      {0, 0, 0, 0},  {9, 5, 3, 32703},  {23, 59, 59, 86399},   {25, 0, 0, 3600},
      {24, 0, 0, 0}, {0, 60, 60, 3660}, {23, 255, 255, 11955}, {255, 255, 255, 69555},
  };
  for (const auto& c : cases) {
    // A std::uint8_t would print as a character, hence the widening to int.
    SCOPED_TRACE(::testing::Message()
                 << int{c.hours} << ":" << int{c.minutes} << ":" << int{c.seconds});
    EXPECT_EQ(CountFromHMS(c.hours, c.minutes, c.seconds), c.expected);
  }
}

TEST(CheckHMS, SixtyPassesForMinutesAndSeconds) {
  const struct {
    std::int16_t hours, minutes, seconds;
    bool expected;
  } cases[] = {
      {0, 0, 0, true},   {23, 59, 59, true}, {12, 60, 60, true},
      {24, 0, 0, false}, {0, 61, 0, false},  {0, 0, 61, false},
      {-1, 0, 0, false}, {0, -1, 0, false},  {0, 0, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hours << ":" << c.minutes << ":" << c.seconds);
    EXPECT_EQ(CheckHMS(c.hours, c.minutes, c.seconds), c.expected);
  }
}

// Refused rows list the fields too, because the parts are filled before the check: "12:3x:00"
// leaves 12, -1, 0. "1:2:3" has 5 characters against 8, so its fields are absent, read as 0 and
// pass as midnight.
TEST(ParseTimePicture, ReadsAndChecksTheTime) {
  const struct {
    std::string_view picture, text;
    bool ok;
    std::int16_t hours, minutes, seconds;
  } cases[] = {
      {"HH:MM:SS", "12:60:60", true, 12, 60, 60},
      {"HH:MM:SS", "09:05:03", true, 9, 5, 3},
      {"HH:MM:SS", " 9: 5: 3", true, 9, 5, 3},
      {"hh:mm:ss", "23:59:59", true, 23, 59, 59},
      {"HH:MM:SS", "24:00:00", false, 24, 0, 0},
      {"HH:MM:SS", "  :  :  ", false, -1, -1, -1},
      {"HH:MM:SS", "12:3x:00", false, 12, -1, 0},
      {"HH:MM:SS", "12:61:00", false, 12, 61, 0},
      // A text not as long as the picture reads every field as absent.
      {"HH:MM:SS", "1:2:3", true, 0, 0, 0},
      {"HH:MM", "12:30", true, 12, 30, 0},
      {"HH:MM:SS          xxxxx", "12:30:15          abcde", true, 12, 30, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.picture << "\" \"" << c.text << '"');
    HMS hms;
    EXPECT_EQ(ParseTimePicture(c.picture, c.text, hms), c.ok);
    EXPECT_EQ(hms.hours, c.hours);
    EXPECT_EQ(hms.minutes, c.minutes);
    EXPECT_EQ(hms.seconds, c.seconds);
  }
}

// The last picture has 23 characters: after the cut to 20, eight hold the time, one the blank and
// eleven the digits.
TEST(FormatTimePicture, WritesTheTimeIntoThePicture) {
  const struct {
    std::string_view picture;
    SecondOfDay count;
    std::string_view expected;
  } cases[] = {
      {"hh:mm:ss", 32703, "09:05:03"}, {"HH:MM:SS", 32703, " 9: 5: 3"},
      {"HH:MM", 32703, " 9: 5"},       {"hh:mm:ss", 86399, "23:59:59"},
      {"hh:mm:ss", 0, "00:00:00"},     {"hh:mm:ss", NoTime, "  :  :  "},
      {"Hh.Mm", NoTime, "  .  "},      {"hh:mm:ss 01234567890123", 32703, "09:05:03 01234567890"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.picture << "\" " << c.count);
    EXPECT_EQ(FormatTimePicture(c.picture, c.count).View(), c.expected);
  }
}

}  // namespace
}  // namespace calendar
