/*
 * Turns dates into day numbers and back, with 1 January 1600 as day 0 and 31 December 3999 as the
 * last. Both directions count years from March, so that the leap day ends a year, and treat
 * January and February 1600 apart. Years 0 to 99 mean 1900 to 1999 wherever a date is checked or
 * converted. The clock is read only for today's number and the start date.
 */
#include "calendar/day_numbers.h"

#include "platform/clock.h"

namespace calendar {

std::int16_t ExpandYear(std::int16_t year) {
  // Compared unsigned, so a negative year stays as it is and later fails the range check.
  if (static_cast<std::uint16_t>(year) <= 99) return static_cast<std::int16_t>(1900 + year);
  return year;
}

bool HasLeapDay(std::int16_t year) {
  return year % 4 == 0 && year % 4000 != 0 && (year % 100 != 0 || year % 400 == 0);
}

int MonthLength(std::int16_t month, std::int16_t year) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      return HasLeapDay(ExpandYear(year)) ? 29 : 28;
    default:
      return 0;
  }
}

bool CheckDMY(std::int16_t day, std::int16_t month, std::int16_t year) {
  year = ExpandYear(year);
  if (day < 1 || year < 1600 || year > 3999 || month < 1 || month > 12) return false;
  return day <= MonthLength(month, year);
}

DayNumber DayFromDMY(std::int16_t day, std::int16_t month, std::int16_t year) {
  year = ExpandYear(year);
  if (!CheckDMY(day, month, year)) return NoDay;
  // Counting from March would put these two months in year 1599, where truncating division
  // goes wrong.
  if (year == 1600 && month == 1) return day - 1;
  if (year == 1600 && month == 2) return day + 30;
  std::int32_t m = 0;
  std::int32_t y = 0;
  if (month > 2) {
    m = month - 3;
    y = year;
  } else {
    m = month + 9;
    y = year - 1;
  }
  y -= 1600;
  // For 1 May 2001, m is 2 and y is 401: 365 + 146097 + 61 + 1 + 59 = 146583. The divisions by 4
  // must come after the products, or the leap days are lost.
  return (y % 100) * 1461 / 4 + (y / 100) * 146097 / 4 + (153 * m + 2) / 5 + day + 59;
}

DMY DMYFromDay(DayNumber n) {
  DMY dmy;
  if (n == NoDay) return dmy;
  // Days 0 to 30 are January 1600 and 31 to 59 February, the same split as in DayFromDMY.
  if (n <= 59) {
    dmy.year = 1600;
    if (n <= 30) {
      dmy.month = 1;
      dmy.day = static_cast<std::int16_t>(n + 1);
    } else {
      dmy.month = 2;
      dmy.day = static_cast<std::int16_t>(n - 30);
    }
    return dmy;
  }
  // Wraps as 32-bit arithmetic does, so that a number outside the domain gives nonsense
  // rather than undefined behaviour.
  const auto t = static_cast<std::int32_t>((static_cast<std::uint32_t>(n) - 59u) * 4u - 1u);
  // For 146583, t is 586095, so c is 4 and r 1707. That gives year 401, e 307, month 2 and day 1:
  // 1 May 2001.
  const std::int32_t c = t / 146097;
  const std::int32_t r = (t % 146097) / 4 * 4 + 3;
  std::int32_t year = r / 1461 + 100 * c;
  const std::int32_t e = ((r % 1461) + 4) / 4 * 5 - 3;
  std::int32_t month = e / 153;
  const std::int32_t day = (e % 153 + 5) / 5;
  // Months 10 and 11 counted from March are January and February of the next calendar year.
  if (month < 10) {
    month += 3;
  } else {
    month -= 9;
    year += 1;
  }
  year += 1600;
  dmy.day = static_cast<std::int16_t>(day);
  dmy.month = static_cast<std::int16_t>(month);
  dmy.year = static_cast<std::int16_t>(year);
  return dmy;
}

DayNumber TodayNumber() {
  const platform::DateTime now = platform::Now();
  return DayFromDMY(static_cast<std::int16_t>(now.day), static_cast<std::int16_t>(now.month),
                    static_cast<std::int16_t>(now.year));
}

StartDate RecordStartDate() {
  const platform::DateTime now = platform::Now();
  return {static_cast<std::int16_t>(now.year), static_cast<std::uint8_t>(now.month)};
}

}  // namespace calendar
