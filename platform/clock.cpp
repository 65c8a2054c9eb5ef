#include "platform/clock.h"

#include <optional>

#include "platform/host_internal.h"
#include "platform/testing.h"

// The clocks' test seams, the same on every host: the host only reads its clocks.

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

}  // namespace

DateTime Now() {
  if (FixedClock()) return *FixedClock();
  DateTime dateTime = detail::LocalTime();
  if (dateTime.second > 59) dateTime.second = 59;  // a leap second reads as :59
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
  return detail::CoarseMonotonicNanoseconds();
}

std::int64_t MonotonicGrain() { return FixedMonotonic() ? 0 : detail::CoarseMonotonicGrain(); }

void FixMonotonicClock(std::int64_t nanoseconds, std::int64_t step) {
  FixedMonotonic() = FixedReadings{nanoseconds, step};
}

void ClearFixedMonotonicClock() { FixedMonotonic().reset(); }

}  // namespace platform
