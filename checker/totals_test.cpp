#include "checker/totals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "checker/settings.h"
#include "checker/test_support.h"
#include "text/strings.h"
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

TEST(TotalsLine, WritesEveryNumberAsLongToTextDoes) {
  // The digits are placed by a digit count: try each side of every power of ten.
  std::int64_t power = 1;
  for (int digits = 1; digits <= 10; ++digits, power *= 10) {
    for (std::int64_t wide : {power - 1, power, power + 1, -power, -power + 1, -power - 1}) {
      if (wide > INT32_MAX || wide < INT32_MIN) continue;
      const auto count = static_cast<std::int32_t>(wide);
      SCOPED_TRACE(count);
      const std::string number = text::PadRight(text::LongToText(count), 6).Str();
      EXPECT_EQ(TotalsLine(count, 7, count, 0).View(),
                " Lines : " + number + " Sessions : 7      Files : " + number + " Errors : 0     ");
    }
  }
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

TEST_F(ShowTotalsTest, EveryRedrawShowsTheCountsOfThatMoment) {
  // The drawn counts are counted up in place between redraws: each step must still read as
  // the line built afresh, across every change of width and every jump.
  const std::int32_t steps[][4] = {
      {0, 0, 0, 0},
      {1, 0, 1, 0},
      {9, 1, 8, 0},
      {10, 1, 9, 0},
      {11, 1, 10, 1},
      {99999, 2, 99998, 9},
      {100000, 2, 99999, 10},
      {999999, 3, 999999, 10},
      {1000000, 3, 1000000, 11},
      {1000001, 4, 5, 11},
      {17, 0, -1, 2147483647},
      {18, 1, 0, -2147483647 - 1},
      {19, 2, 1, -2147483647},
      {0, 0, 0, 0},
      {1, 1, 1, 1},
  };
  for (const auto& step : steps) {
    text::LineCount = step[0];
    SessionCount = step[1];
    FileCount = step[2];
    ErrorCount = step[3];
    ShowTotals();
    EXPECT_EQ(platform::console::TakeCaptured(),
              "\r" + std::string(TotalsLine(step[0], step[1], step[2], step[3]).View()));
  }
  // And a long run of single steps, as a base file gives them.
  for (std::int32_t line = 1; line <= 12000; ++line) {
    text::LineCount = line;
    FileCount = line - line / 25;
    SessionCount = line / 25;
    ErrorCount = line / 1000;
    ShowTotals();
    ASSERT_EQ(platform::console::TakeCaptured(),
              "\r" + std::string(TotalsLine(line, line / 25, line - line / 25, line / 1000).View()))
        << line;
  }
}

TEST_F(ShowTotalsTest, ARunOfLinesIsDrawnAsThatManyRedraws) {
  // Runs across every change of width, and one longer than a piece of the output.
  const std::int32_t starts[] = {0, 95, 999990, 999999995};
  for (const std::int32_t start : starts) {
    for (const std::uint32_t lines : {1u, 30u, 1000u}) {
      text::LineCount = start;
      SessionCount = 7;
      FileCount = start;
      ErrorCount = 3;
      std::string expected;
      for (std::uint32_t i = 0; i < lines; ++i) {
        ++text::LineCount;
        ShowTotals();
        ++FileCount;
        expected += platform::console::TakeCaptured();
      }
      text::LineCount = start;
      FileCount = start;
      ShowTotalsOfLines(lines, FileCount);
      EXPECT_EQ(platform::console::TakeCaptured(), expected) << start << " " << lines;
      EXPECT_EQ(FileCount, start + static_cast<std::int32_t>(lines));
      EXPECT_EQ(text::LineCount, start + static_cast<std::int32_t>(lines));
    }
  }
}

}  // namespace
}  // namespace checker
