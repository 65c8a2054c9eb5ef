#include <windows.h>

#include <optional>

#include "platform/clock.h"
#include "platform/testing.h"

namespace platform {
namespace {

std::optional<DateTime>& FixedClock() {
  static std::optional<DateTime> fixed;
  return fixed;
}

struct FixedReadings {
  std::int64_t next = 0;
  std::int64_t step = 0;
};

std::optional<FixedReadings>& FixedMonotonic() {
  static std::optional<FixedReadings> fixed;
  return fixed;
}

// GetTickCount64 is the cheap coarse clock: it moves with the system's timer tick, at most
// 16 ms apart (15.625 ms by default).
constexpr std::int64_t kTickGrain = 16'000'000;  // nanoseconds

}  // namespace

DateTime Now() {
  if (FixedClock()) return *FixedClock();
  SYSTEMTIME local{};
  GetLocalTime(&local);
  DateTime dateTime;
  dateTime.year = local.wYear;
  dateTime.month = local.wMonth;
  dateTime.day = local.wDay;
  dateTime.dayOfWeek = local.wDayOfWeek;  // 0 Sunday, as DOS gave it
  dateTime.hour = local.wHour;
  dateTime.minute = local.wMinute;
  dateTime.second = local.wSecond > 59 ? 59 : local.wSecond;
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
  return static_cast<std::int64_t>(GetTickCount64()) * 1'000'000;
}

std::int64_t MonotonicGrain() { return FixedMonotonic() ? 0 : kTickGrain; }

void FixMonotonicClock(std::int64_t nanoseconds, std::int64_t step) {
  FixedMonotonic() = FixedReadings{nanoseconds, step};
}

void ClearFixedMonotonicClock() { FixedMonotonic().reset(); }

}  // namespace platform
