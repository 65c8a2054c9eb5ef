#include <windows.h>

#include "platform/clock.h"
#include "platform/host_internal.h"
#include "platform/testing.h"

namespace platform::detail {
namespace {

// GetTickCount64 is the cheap coarse clock: it moves with the system's timer tick, at most
// 16 ms apart (15.625 ms by default).
constexpr std::int64_t kTickGrain = 16'000'000;  // nanoseconds

}  // namespace

DateTime LocalTime() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  DateTime dateTime;
  dateTime.year = local.wYear;
  dateTime.month = local.wMonth;
  dateTime.day = local.wDay;
  dateTime.dayOfWeek = local.wDayOfWeek;  // 0 Sunday, as DOS gave it
  dateTime.hour = local.wHour;
  dateTime.minute = local.wMinute;
  dateTime.second = local.wSecond;
  return dateTime;
}

std::int64_t CoarseMonotonicNanoseconds() {
  return static_cast<std::int64_t>(GetTickCount64()) * 1'000'000;
}

std::int64_t CoarseMonotonicGrain() { return kTickGrain; }

}  // namespace platform::detail
