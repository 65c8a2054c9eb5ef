#include "checker/totals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "checker/settings.h"
#include "checker/test_support.h"
#include "text/text_file.h"

namespace checker {
namespace {

TEST(TotalsLine, NumbersArePaddedToSixAndNeverCut) {
  struct Case {
    std::int32_t lines, sessions, files, errors;
    const char* expected;
  } cases[] = {
      {120, 10, 108, 2, " Lines : 120    Sessions : 10     Files : 108    Errors : 2     "},
      {0, 0, 0, 0, " Lines : 0      Sessions : 0      Files : 0      Errors : 0     "},
      {999999, 1, 999998, 0, " Lines : 999999 Sessions : 1      Files : 999998 Errors : 0     "},
      {1000000, 12, 999988, 1234567,
       " Lines : 1000000 Sessions : 12     Files : 999988 Errors : 1234567"},
      {-2147483647 - 1, 2147483647, -1, 10,
       " Lines : -2147483648 Sessions : 2147483647 Files : -1     Errors : 10    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(TotalsLine(c.lines, c.sessions, c.files, c.errors).View(), c.expected);
  }
  EXPECT_EQ(TotalsLine(1, 2, 3, 4).View().size(), 64u);
}

using ShowTotalsTest = testing::CheckerTest;

TEST_F(ShowTotalsTest, RedrawsFromColumnOneWithoutEndingTheLine) {
  text::LineCount = 17;
  SessionCount = 2;
  FileCount = 14;
  ErrorCount = 1;
  ShowTotals();
  EXPECT_EQ(platform::console::TakeCaptured(),
            "\r Lines : 17     Sessions : 2      Files : 14     Errors : 1     ");
}

}  // namespace
}  // namespace checker
