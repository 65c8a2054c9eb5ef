#pragma once

#include <cstdint>

// The local date and time, and a monotonic clock, each with a seam through which tests fix it.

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

// A reading of the monotonic clock in nanoseconds from an unspecified start: it only goes
// forward, whatever is done to the date. It is the host's cheap coarse clock, read for every
// line a run checks, so a reading may lag the true time by up to MonotonicGrain().
std::int64_t MonotonicNanoseconds();
// How far a reading may lag the true time, in nanoseconds (0 while the clock is fixed).
std::int64_t MonotonicGrain();

// The processor time that the calling thread has used, in nanoseconds from an unspecified
// start: what a bound on the work of one task counts, however busy the host is with others.
// POSIX hosts only (the reading of archives, which only they build).
std::int64_t ThreadProcessorNanoseconds();

}  // namespace platform
