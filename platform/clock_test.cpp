#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/testing.h"

namespace platform {
namespace {

TEST(Clock, GivesTheFixedTimeUntilCleared) {
  DateTime fixed;
  fixed.year = 1999;
  fixed.month = 4;
  fixed.day = 20;
  fixed.dayOfWeek = 2;
  fixed.hour = 23;
  fixed.minute = 59;
  fixed.second = 58;
  FixClock(fixed);
  DateTime now = Now();
  EXPECT_EQ(now.year, 1999);
  EXPECT_EQ(now.month, 4);
  EXPECT_EQ(now.day, 20);
  EXPECT_EQ(now.dayOfWeek, 2);
  EXPECT_EQ(now.hour, 23);
  EXPECT_EQ(now.minute, 59);
  EXPECT_EQ(now.second, 58);
  ClearFixedClock();
  EXPECT_GE(Now().year, 2024);
}

TEST(Clock, GivesAConsistentLocalDateAndTime) {
  DateTime now = Now();
  using namespace std::chrono;
  year_month_day date{year{now.year}, month{static_cast<unsigned>(now.month)},
                      day{static_cast<unsigned>(now.day)}};
  ASSERT_TRUE(date.ok());
  EXPECT_EQ(weekday{sys_days{date}}.c_encoding(), static_cast<unsigned>(now.dayOfWeek));
  EXPECT_GE(now.hour, 0);
  EXPECT_LE(now.hour, 23);
  EXPECT_GE(now.minute, 0);
  EXPECT_LE(now.minute, 59);
  EXPECT_GE(now.second, 0);
  EXPECT_LE(now.second, 59);
}

TEST(MonotonicClock, GivesTheFixedReadingsUntilCleared) {
  FixMonotonicClock(-5);
  EXPECT_EQ(MonotonicNanoseconds(), -5);
  EXPECT_EQ(MonotonicGrain(), 0);
  FixMonotonicClock(123'456'789'000);
  EXPECT_EQ(MonotonicNanoseconds(), 123'456'789'000);
  EXPECT_EQ(MonotonicNanoseconds(), 123'456'789'000);
  FixMonotonicClock(10, 7);
  EXPECT_EQ(MonotonicNanoseconds(), 10);
  EXPECT_EQ(MonotonicNanoseconds(), 17);
  EXPECT_EQ(MonotonicNanoseconds(), 24);
  ClearFixedMonotonicClock();
  EXPECT_GT(MonotonicNanoseconds(), 0);
}

TEST(MonotonicClock, GoesForwardWithTheTrueTimeWithinItsGrain) {
  const std::int64_t grain = MonotonicGrain();
  EXPECT_GT(grain, 0);
  EXPECT_LT(grain, 100'000'000);  // coarse, but far finer than the 50 ms the console needs
  const auto trueStart = std::chrono::steady_clock::now();
  const std::int64_t start = MonotonicNanoseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::int64_t end = MonotonicNanoseconds();
  const auto trueNanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - trueStart)
                                   .count();
  EXPECT_GE(end - start, 30'000'000 - grain);
  EXPECT_LE(end - start, trueNanoseconds + grain);
}

}  // namespace
}  // namespace platform
