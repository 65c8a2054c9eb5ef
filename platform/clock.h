#pragma once

// The local date and time, with a seam through which tests fix the clock.

namespace platform {

struct DateTime {
  int year = 0;
  int month = 0;      // 1 to 12
  int day = 0;        // 1 to 31
  int dayOfWeek = 0;  // 0 Sunday to 6 Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The current local date and time (or the fixed one, see below).
DateTime Now();

// Tests: every later Now() gives dateTime until ClearFixedClock().
void FixClock(const DateTime& dateTime);
void ClearFixedClock();

}  // namespace platform
