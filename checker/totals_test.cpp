#include "checker/totals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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
  ShowTotals({17, 2, 14, 1});
  EXPECT_EQ(platform::console::TakeCaptured(),
            "\r Lines : 17     Sessions : 2      Files : 14     Errors : 1     ");
}

TEST_F(ShowTotalsTest, TheDrawingWrittenShowsTheCountsOfTheLastCallNotOfTheWrite) {
  // The line's checks count it (and its faults) after its totals line is drawn: whatever is
  // written next must come after the counts that stood at the drawing.
  FileCounts counts{41, 3, 37, 0};
  ShowTotals(counts);
  ++counts.files;
  ++counts.errors;
  platform::console::WriteLine();
  platform::console::WriteLine("ERROR:1  in file X  in line 41");
  EXPECT_EQ(platform::console::TakeCaptured(),
            "\r Lines : 41     Sessions : 3      Files : 37     Errors : 0     \n"
            "ERROR:1  in file X  in line 41\n");
}

TEST(QuietClosingLine, CountsTheFaultsAndTheBaseFilesThatHoldThem) {
  const struct {
    std::vector<std::int32_t> errorsPerBase;
    const char* expected;
  } cases[] = {
      {{2, 0, 1}, "3 faults in 2 of 3 base files; see vettrix.log"},
      {{1}, "1 fault in 1 of 1 base file; see vettrix.log"},
      {{0, 1}, "1 fault in 1 of 2 base files; see vettrix.log"},
      {{7}, "7 faults in 1 of 1 base file; see vettrix.log"},
      // A count of faults beyond what one base file can count.
      {std::vector<std::int32_t>(3, 2147483647),
       "6442450941 faults in 3 of 3 base files; see vettrix.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    RunTally tally;
    for (std::int32_t errors : c.errorsPerBase) tally.Add({10, 1, 9, errors});
    EXPECT_EQ(QuietClosingLine(tally), c.expected);
  }
}

}  // namespace
}  // namespace checker
