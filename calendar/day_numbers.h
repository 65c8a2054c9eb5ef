#pragma once

#include <cstdint>

// Dates as day numbers: days since 1 January 1600 (day 0), Gregorian, valid to 31 December
// 3999 (876581). 32-bit arithmetic with truncating division, as the base files expect.

namespace calendar {

using DayNumber = std::int32_t;
constexpr DayNumber NoDay = -1;

// The year, month (1 to 12) and day of a date; 16-bit as in the stored values.
struct DMY {
  std::int16_t day = 0;
  std::int16_t month = 0;
  std::int16_t year = 0;
};

// A year 0 to 99 becomes 1900 + year; others (negative ones included) stay.
std::int16_t ExpandYear(std::int16_t year);
bool HasLeapDay(std::int16_t year);
// 28 to 31; 0 for a month outside 1..12. The year is expanded first.
int MonthLength(std::int16_t month, std::int16_t year);
bool CheckDMY(std::int16_t day, std::int16_t month, std::int16_t year);
// NoDay for an invalid date.
DayNumber DayFromDMY(std::int16_t day, std::int16_t month, std::int16_t year);
// All three 0 for NoDay.
DMY DMYFromDay(DayNumber day);

// The day number of the system date.
DayNumber TodayNumber();

// The start-up year and month: the defaults of a date picture without a year or month run.
struct StartDate {
  std::int16_t StartYear = 0;
  std::uint8_t StartMonth = 0;
};
// The year and month of the system date; each program records them at start-up and keeps
// them for its run.
StartDate RecordStartDate();

}  // namespace calendar
