#include <time.h>

#include <ctime>

#include "platform/clock.h"
#include "platform/host_internal.h"

namespace platform::detail {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

}  // namespace

DateTime LocalTime() {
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
  dateTime.second = local.tm_sec;
  return dateTime;
}

std::int64_t CoarseMonotonicNanoseconds() {
  // The coarse clock costs a few nanoseconds where the fine one costs tens; a host without it
  // gets the fine one.
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
  return Nanoseconds(now);
}

std::int64_t CoarseMonotonicGrain() {
  timespec grain{};
  if (clock_getres(CLOCK_MONOTONIC_COARSE, &grain) != 0) clock_getres(CLOCK_MONOTONIC, &grain);
  return Nanoseconds(grain);
}

}  // namespace platform::detail

namespace platform {

std::int64_t ThreadProcessorNanoseconds() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return detail::Nanoseconds(used);
}

}  // namespace platform
