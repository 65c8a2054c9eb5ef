#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace
}  // namespace platform
