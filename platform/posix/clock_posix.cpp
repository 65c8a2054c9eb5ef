#include <time.h>

#include <ctime>
#include <optional>

#include "platform/clock.h"

namespace platform {
namespace {

std::optional<DateTime>& FixedClock() {
  static std::optional<DateTime> fixed;
  return fixed;
}

// The next monotonic reading and the step to the one after, when tests have fixed them.
struct FixedReadings {
  std::int64_t next = 0;
  std::int64_t step = 0;
};

std::optional<FixedReadings>& FixedMonotonic() {
  static std::optional<FixedReadings> fixed;
  return fixed;
}

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

}  // namespace

DateTime Now() {
  if (FixedClock()) return *FixedClock();
  // time() and localtime_r, so that a run under faketime sees the faked date.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  DateTime dateTime;
  dateTime.year = local.tm_year + 1900;
  dateTime.month = local.tm_mon + 1;
  dateTime.day = local.tm_mday;
  dateTime.dayOfWeek = local.tm_wday;
  dateTime.hour = local.tm_hour;
  dateTime.minute = local.tm_min;
  dateTime.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
  return dateTime;
}

void FixClock(const DateTime& dateTime) { FixedClock() = dateTime; }

void ClearFixedClock() { FixedClock().reset(); }

std::int64_t MonotonicNanoseconds() {
  if (std::optional<FixedReadings>& fixed = FixedMonotonic()) {
    const std::int64_t reading = fixed->next;
    fixed->next += fixed->step;
    return reading;
  }
  // The coarse clock costs a few nanoseconds where the fine one costs tens; a host without it
  // gets the fine one.
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
  return Nanoseconds(now);
}

std::int64_t MonotonicGrain() {
  if (FixedMonotonic()) return 0;
  timespec grain{};
  if (clock_getres(CLOCK_MONOTONIC_COARSE, &grain) != 0) clock_getres(CLOCK_MONOTONIC, &grain);
  return Nanoseconds(grain);
}

void FixMonotonicClock(std::int64_t nanoseconds, std::int64_t step) {
  FixedMonotonic() = FixedReadings{nanoseconds, step};
}

void ClearFixedMonotonicClock() { FixedMonotonic().reset(); }

}  // namespace platform
