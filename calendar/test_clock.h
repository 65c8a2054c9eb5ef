#pragma once

#include "calendar/day_numbers.h"
#include "platform/clock.h"
#include "platform/testing.h"

// Unit tests pin the calendar to a date through the clock seam of the host layer.

namespace calendar::testing {

inline platform::DateTime At(int year, int month, int day, int dayOfWeek = 0, int hour = 0,
                             int minute = 0, int second = 0) {
  platform::DateTime at;
  at.year = year;
  at.month = month;
  at.day = day;
  at.dayOfWeek = dayOfWeek;
  at.hour = hour;
  at.minute = minute;
  at.second = second;
  return at;
}

// Fixes the clock for the lifetime of the object; the start date is recorded from it, as a
// program does at start-up.
class FixedClock {
 public:
  explicit FixedClock(const platform::DateTime& at) {
    platform::FixClock(at);
    start_ = RecordStartDate();
  }
  ~FixedClock() { platform::ClearFixedClock(); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

  // Moves the clock on without recording the start date again, as during a long run.
  void Set(const platform::DateTime& at) { platform::FixClock(at); }
  // The start date recorded.
  const StartDate& Start() const { return start_; }

 private:
  StartDate start_;
};

}  // namespace calendar::testing
