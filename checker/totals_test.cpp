#include "checker/totals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "checker/settings.h"
#include "checker/test_support.h"
#include "platform/testing.h"
#include "text/text_file.h"

namespace checker {
namespace {

TEST(FilesReadLine, IsAsWideAsATotalsLineOfSmallCounts) {
  EXPECT_EQ(FilesReadLine(3, 8, 512, 2048).View(),
            std::string(" Area files read : 3 of 8   MiB : 512 of 2048") + std::string(19, ' '));
  EXPECT_EQ(FilesReadLine(0, 0, 0, 0).View().size(), TotalsLine(0, 0, 0, 0).View().size());
}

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

TEST(TotalsLine, WritesEveryNumberInDecimalPaddedToSix) {
  // The digits are placed by a digit count: each side of every power of ten, both signs.
  const struct {
    std::int32_t count;
    const char* written;
  } cases[] = {
      {0, "0     "},
      {1, "1     "},
      {9, "9     "},
      {10, "10    "},
      {11, "11    "},
      {99, "99    "},
      {100, "100   "},
      {999, "999   "},
      {1000, "1000  "},
      {9999, "9999  "},
      {10000, "10000 "},
      {99999, "99999 "},
      {100000, "100000"},
      {100001, "100001"},
      {999999, "999999"},
      {1000000, "1000000"},
      {9999999, "9999999"},
      {10000000, "10000000"},
      {99999999, "99999999"},
      {100000000, "100000000"},
      {999999999, "999999999"},
      {1000000000, "1000000000"},
      {1000000001, "1000000001"},
      {2147483647, "2147483647"},
      {-1, "-1    "},
      {-9, "-9    "},
      {-10, "-10   "},
      {-99, "-99   "},
      {-100, "-100  "},
      {-9999, "-9999 "},
      {-10000, "-10000"},
      {-99999, "-99999"},
      {-100000, "-100000"},
      {-999999999, "-999999999"},
      {-1000000000, "-1000000000"},
      {-2147483647 - 1, "-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(TotalsLine(c.count, 7, c.count, 0).View(),
              std::string(" Lines : ") + c.written + " Sessions : 7      Files : " + c.written +
                  " Errors : 0     ");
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

TEST(RepairClosingLine, CountsTheFillsAndTheBasesTheyChangedSingularForOne) {
  struct Repaired {
    std::int64_t filled;
    std::int64_t fromArchives;
  };
  const struct {
    std::vector<Repaired> bases;
    bool withArchives;
    std::string expected;
  } cases[] = {
      {{}, false, "No empty description filled"},
      {{{0, 0}, {0, 0}}, true, "No empty description filled"},
      {{{1, 0}}, false, "1 empty description filled in 1 base file"},
      {{{1, 1}}, true, "1 empty description filled in 1 base file, 1 from the archives"},
      {{{10, 9}, {0, 0}, {2, 0}},
       true,
       "12 empty descriptions filled in 2 base files, 9 from the archives"},
      {{{3, 0}}, true, "3 empty descriptions filled in 1 base file, 0 from the archives"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    RunTally tally;
    for (const Repaired& base : c.bases) tally.AddRepair(base.filled, base.fromArchives);
    EXPECT_EQ(RepairClosingLine(tally, c.withArchives), c.expected);
  }
}

}  // namespace
}  // namespace checker
