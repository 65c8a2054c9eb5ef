/*
 * Checks the conversions between dates and day numbers, first on tables of fixed points and
 * refused dates, then exhaustively against std::chrono. The tables cover what the exhaustive loops
 * leave out: two-digit, negative and out-of-range years. The clock tests need their FixedClock in
 * place before they read the system date; its destructor clears the fixed clock again.
 */
#include "calendar/day_numbers.h"

#include <gtest/gtest.h>

#include <chrono>

#include "calendar/test_clock.h"

namespace calendar {
namespace {

using testing::At;
using testing::FixedClock;

// The rows sit at the edges of the rule: 99 becomes 1999 while 100 stays 100, and the lowest
// 16-bit value passes through unchanged.
TEST(ExpandYear, TwoDigitYearsAreOfTheTwentiethCentury) {
  const struct {
    std::int16_t year, expected;
  } cases[] = {{0, 1900},    {5, 1905}, {99, 1999},      {100, 100},
               {2001, 2001}, {-1, -1},  {-32768, -32768}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(ExpandYear(c.year), c.expected);
  }
}

// 1700, 1900 and 2100 divide by 100 but not by 400, while 1600, 2000 and 2400 divide by both. By
// the 400 rule alone 4000 and 12000 would be leap years, so they pin the exception.
TEST(HasLeapDay, GregorianRuleWithoutYear4000) {
  const struct {
    std::int16_t year;
    bool expected;
  } cases[] = {{1600, true},  {1700, false},  {1900, false}, {2000, true},
               {2001, false}, {2004, true},   {2100, false}, {2400, true},
               {4000, false}, {12000, false}, {4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(HasLeapDay(c.year), c.expected);
  }
}

// Year 0 proves the expansion: taken literally it divides by 400 and February would have 29 days,
// but as 1900 it has 28.
TEST(MonthLength, ByMonthWithExpandedYear) {
  const struct {
    std::int16_t month, year;
    int expected;
  } cases[] = {{1, 2001, 31},  {2, 2001, 28}, {2, 2000, 29}, {2, 1900, 28},  {2, 0, 28},
               {2, 4, 29},     {3, 2001, 31}, {4, 2001, 30}, {5, 2001, 31},  {6, 2001, 30},
               {7, 2001, 31},  {8, 2001, 31}, {9, 2001, 30}, {10, 2001, 31}, {11, 2001, 30},
               {12, 2001, 31}, {0, 2001, 0},  {13, 2001, 0}, {-1, 2001, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.month << "/" << c.year);
    EXPECT_EQ(MonthLength(c.month, c.year), c.expected);
  }
}

struct DateCase {
  std::int16_t day, month, year;
  DayNumber number;
};

// Neighbouring rows check each other: 1 January 1999 is 145732, and 365 days later 1 January 2000
// is 146097. Year 5 counts as 1905 and gives 111399, whereas 100 is not expanded, lies before 1600
// and is refused.
TEST(DayFromDMY, FixedPointsAndRefusedDates) {
  const DateCase cases[] = {
      {1, 1, 1600, 0},       {31, 1, 1600, 30},    {1, 2, 1600, 31},       {29, 2, 1600, 59},
      {1, 3, 1600, 60},      {1, 1, 1999, 145732}, {1, 1, 2000, 146097},   {29, 2, 2000, 146156},
      {1, 5, 2001, 146583},  {1, 6, 2001, 146614}, {31, 12, 3999, 876581}, {1, 1, 5, 111399},
      {1, 1, 99, 145732},    {1, 5, 1, 110058},    {29, 2, 1900, NoDay},   {31, 4, 2001, NoDay},
      {31, 12, 1599, NoDay}, {1, 1, 4000, NoDay},  {0, 1, 2001, NoDay},    {29, 2, 0, NoDay},
      {1, 0, 2001, NoDay},   {1, 13, 2001, NoDay}, {32, 1, 2001, NoDay},   {-1, 1, 2001, NoDay},
      {1, 1, -1, NoDay},     {1, 1, 100, NoDay},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.day << "." << c.month << "." << c.year);
    EXPECT_EQ(DayFromDMY(c.day, c.month, c.year), c.number);
    // Both functions have to agree on validity, so one table serves for CheckDMY too.
    EXPECT_EQ(CheckDMY(c.day, c.month, c.year), c.number != NoDay);
  }
}

TEST(DMYFromDay, FixedPointsAndNoDay) {
  const DateCase cases[] = {
      {0, 0, 0, NoDay},     {1, 1, 1600, 0},      {31, 1, 1600, 30},      {1, 2, 1600, 31},
      {29, 2, 1600, 59},    {1, 3, 1600, 60},     {1, 1, 2000, 146097},   {29, 2, 2000, 146156},
      {1, 5, 2001, 146583}, {1, 6, 2001, 146614}, {31, 12, 3999, 876581},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const DMY dmy = DMYFromDay(c.number);
    EXPECT_EQ(dmy.day, c.day);
    EXPECT_EQ(dmy.month, c.month);
    EXPECT_EQ(dmy.year, c.year);
  }
}

// Every day of the range against the standard library's civil calendar, both ways.
TEST(DayNumbers, ExactInverseOverTheWholeRange) {
  using namespace std::chrono;
  // sys_days counts from another epoch, so n is added to the date of day 0 instead of being
  // compared with the library's own count.
  const sys_days dayZero = year_month_day{year{1600}, January, day{1}};
  for (DayNumber n = 0; n <= 876581; ++n) {
    const year_month_day oracle{dayZero + days{n}};
    const DMY dmy = DMYFromDay(n);
    ASSERT_EQ(dmy.year, static_cast<int>(oracle.year())) << n;
    // chrono months and days convert only to unsigned; the second cast keeps the comparison
    // between signed values.
    ASSERT_EQ(dmy.month, static_cast<int>(static_cast<unsigned>(oracle.month()))) << n;
    ASSERT_EQ(dmy.day, static_cast<int>(static_cast<unsigned>(oracle.day()))) << n;
    ASSERT_EQ(DayFromDMY(dmy.day, dmy.month, dmy.year), n);
  }
}

// CheckDMY against the civil calendar for every year of the range, including day 0 and the
// day after each month's last.
TEST(CheckDMY, AgreesWithCivilCalendar) {
  using namespace std::chrono;
  // The loop stays clear of years below 100, which CheckDMY expands and chrono takes literally.
  for (int y = 1600; y <= 3999; ++y) {
    for (int m = 0; m <= 13; ++m) {
      for (int d = 0; d <= 32; ++d) {
        const year_month_day oracle{year{y}, month{static_cast<unsigned>(m)},
                                    day{static_cast<unsigned>(d)}};
        ASSERT_EQ(CheckDMY(static_cast<std::int16_t>(d), static_cast<std::int16_t>(m),
                           static_cast<std::int16_t>(y)),
                  oracle.ok())
            << d << "." << m << "." << y;
      }
    }
  }
}

TEST(RecordStartDate, KeepsTheStartMonthWhileTodayFollowsTheClock) {
  FixedClock clock(At(2024, 12, 31, 2, 23, 59, 59));
  const StartDate start = RecordStartDate();
  EXPECT_EQ(start.StartYear, 2024);
  EXPECT_EQ(start.StartMonth, 12);
  EXPECT_EQ(TodayNumber(), 155228);
  // Only the clock moves: the recorded start date must still read December 2024 while TodayNumber
  // goes from 155228 to 155229. A new RecordStartDate call sees January 2025.
  clock.Set(At(2025, 1, 1, 3));
  EXPECT_EQ(clock.Start().StartYear, 2024);
  EXPECT_EQ(clock.Start().StartMonth, 12);
  EXPECT_EQ(TodayNumber(), 155229);
  EXPECT_EQ(RecordStartDate().StartYear, 2025);
  EXPECT_EQ(RecordStartDate().StartMonth, 1);
}

TEST(TodayNumber, IsTheDayNumberOfTheSystemDate) {
  FixedClock clock(At(2001, 5, 1, 2));
  EXPECT_EQ(TodayNumber(), 146583);
}

}  // namespace
}  // namespace calendar
