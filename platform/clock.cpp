#include "platform/clock.h"

#include <ctime>
#include <optional>

namespace platform {
namespace {

std::optional<DateTime>& FixedClock() {
  static std::optional<DateTime> fixed;
  return fixed;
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

}  // namespace platform
