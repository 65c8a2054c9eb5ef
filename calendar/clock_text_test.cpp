/*
 * Checks the texts made from the current time and date against a clock that the tests set. Each
 * test puts a FixedClock in place, calls ClockTimeText or ClockDateText, and compares the whole
 * result. The date cases cover the names written for "mmm" and "www", the cut to 20 characters,
 * and the difference from FormatDatePicture.
 */
#include "calendar/clock_text.h"

#include <gtest/gtest.h>

#include <string>

#include "calendar/date_picture.h"
#include "calendar/test_clock.h"

namespace calendar {
namespace {

using testing::At;
using testing::FixedClock;

TEST(ClockTimeText, WritesTheCurrentTime) {
  FixedClock clock(At(2024, 12, 21, 6, 9, 5, 3));
  // Lower-case runs pad with zeros and upper-case ones with blanks. The last picture has 23
  // characters, so its final three digits are cut.
  const struct {
    std::string_view picture, expected;
  } cases[] = {
      {"hh:mm:ss", "09:05:03"},
      {"HH:MM", " 9: 5"},
      {"hh:mm:ss 01234567890123", "09:05:03 01234567890"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(ClockTimeText(c.picture).View(), c.expected);
  }
}

TEST(ClockTimeText, ReadsTheClockAtEachCall) {
  FixedClock clock(At(2024, 12, 21, 6, 23, 59, 59));
  EXPECT_EQ(ClockTimeText("hh:mm:ss").View(), "23:59:59");
  // Moving the clock past midnight shows that no earlier reading is kept.
  clock.Set(At(2024, 12, 22, 0, 0, 0, 0));
  EXPECT_EQ(ClockTimeText("hh:mm:ss").View(), "00:00:00");
}

// Saturday 21 December 2024.
TEST(ClockDateText, WritesTheCurrentDateWithNames) {
  FixedClock clock(At(2024, 12, 21, 6));
  // Only the first "mmm" gets the name: in "mmm mmm" the second run keeps its letters, as the
  // search stops at the first match and the number fill also takes one run.
  const struct {
    std::string_view picture, expected;
  } cases[] = {
      {"dd-mmm-yyyy", "21-Dec-2024"},
      {"mm_yyyy", "12_2024"},
      {"www dd-mm-yy", "Sat 21-12-24"},
      {"mmm_yyyy", "Dec_2024"},
      {"MMM yyyy", " 12 2024"},  // only lower-case "mmm" asks for the name
      {"WWW dd", "WWW 21"},
      {"mmmm", "Dec2"},  // the run first receives 0012
      {"mmm mmm", "Dec mmm"},
      // Cut to 20 characters; a name that starts inside them is written as far as they reach,
      // one that starts beyond them has no effect.
      {"dd-mm-yyyy 0123456789012345", "21-12-2024 012345678"},
      {"012345678901234567mmm", "012345678901234567De"},
      {"0123456789012345678mmm", "0123456789012345678D"},
      {"01234567890123456789mmm", "01234567890123456789"},
      {"012345678901234567www", "012345678901234567Sa"},
      {"01234567890123456789www", "01234567890123456789"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(ClockDateText(c.picture).View(), c.expected);
  }
}

TEST(ClockDateText, NamesEveryMonthAndWeekday) {
  const std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    FixedClock clock(At(2024, month, 1));
    // This list starts at 0, unlike MonthAbbrevs, whose index 0 is an empty entry.
    EXPECT_EQ(ClockDateText("mmm").View(), months[month - 1]);
  }
  // 1 to 7 December 2024 run from Sunday to Saturday.
  const std::string_view weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int dayOfWeek = 0; dayOfWeek <= 6; ++dayOfWeek) {
    SCOPED_TRACE(dayOfWeek);
    // The weekday is passed along with the date because ClockDateText takes it from the clock and
    // does not work it out from the day.
    FixedClock clock(At(2024, 12, dayOfWeek + 1, dayOfWeek));
    EXPECT_EQ(ClockDateText("www dd").View(),
              std::string(weekdays[dayOfWeek]) + " 0" + std::to_string(dayOfWeek + 1));
  }
}

TEST(ClockDateText, DiffersFromFormatDatePictureOnMmm) {
  FixedClock clock(At(2024, 12, 21, 6));
  EXPECT_EQ(ClockDateText("mmm_yyyy").View(), "Dec_2024");
  // The plain date picture knows no names: month 12 in a run of three becomes "012".
  EXPECT_EQ(FormatDatePicture("mmm_yyyy", TodayNumber()).View(), "012_2024");
}

}  // namespace
}  // namespace calendar
