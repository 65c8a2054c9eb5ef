/*
 * Checks the text of a fault's entry and the life of the log that receives it. A line given to
 * FileCheck is split and checked, each finding becomes an entry through FaultEntry, and the sink
 * hands it to the CheckLog, which writes it to the disk. The tests then compare the log's bytes,
 * the captured console text and the counts. Two of them make the log unusable, to see how the run
 * ends in the middle of a line.
 */
#include "checker/check_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "checker/file_check.h"
#include "checker/scan.h"
#include "checker/test_support.h"
#include "platform/run_end.h"
#include "platform/testing.h"
#include "text/fatal_error.h"
#include "text/fields.h"
#include "text/text_file.h"

namespace checker {
namespace {

// The field number alone decides whether the "#Parametr" part appears: 3 shows "<0>", and 6 with
// an empty text still shows "<>". Quotes inside the line are copied as they are, not doubled or
// escaped.
TEST(FaultEntry, ThreeLinesWithAndWithoutAField) {
  EXPECT_EQ(FaultEntry("Invalid File Size", "C:\\BASES\\04_1999.kvb", 17, 3, "0",
                       "XYZ file.zip \"d\" 0 2:345/6 2:345/6.7"),
            "Invalid File Size  #File: C:\\BASES\\04_1999.kvb  #Line: 17  #Parametr: <0>\r\n"
            "    Line: \"XYZ file.zip \"d\" 0 2:345/6 2:345/6.7\"\r\n"
            "\r\n");
  // Field number 0 leaves the part out although a field text is passed.
  EXPECT_EQ(FaultEntry(" Date and/or Time not present", "b.kvb", 3, 0, "ignored", "------"),
            " Date and/or Time not present  #File: b.kvb  #Line: 3\r\n"
            "    Line: \"------\"\r\n"
            "\r\n");
  EXPECT_EQ(FaultEntry("No CRC", "b.kvb", 1234567, 6, "", ""),
            "No CRC  #File: b.kvb  #Line: 1234567  #Parametr: <>\r\n    Line: \"\"\r\n\r\n");
}

// Faults of a line checked as the run checks it, shown and logged.
class CheckLogTest : public testing::CheckerTest {
 protected:
  // The order of these members matters: they are built as declared, sink_ from log_ and check_
  // from sink_.
  CheckLog log_;
  ShownCheck sink_{log_};
  FileCheck check_{"bases\\04_1999.kvb", CheckOptions{}, sink_};
  // Three faults: the size, and both addresses missing.
  const text::Text line_{"xyz File.zip \"Nice\" 0"};
};

TEST_F(CheckLogTest, FirstFaultEmptiesTheLogAndLaterOnesAppend) {
  Write("vettrix.log", "from an earlier run\r\n");
  EXPECT_TRUE(log_.FirstFault());
  check_.CheckLine(line_, 9);
  EXPECT_FALSE(log_.FirstFault());
  check_.CheckLine(text::Text("------ 20-04-1999 1x:00:00"), 10);

  EXPECT_EQ(Read("vettrix.log"),
            "Invalid File Size  #File: bases\\04_1999.kvb  #Line: 9  #Parametr: <0>\r\n"
            "    Line: \"xyz File.zip \"Nice\" 0\"\r\n"
            "\r\n"
            "Invalid Origin Address  #File: bases\\04_1999.kvb  #Line: 9  #Parametr: <>\r\n"
            "    Line: \"xyz File.zip \"Nice\" 0\"\r\n"
            "\r\n"
            "Invalid From Address  #File: bases\\04_1999.kvb  #Line: 9  #Parametr: <>\r\n"
            "    Line: \"xyz File.zip \"Nice\" 0\"\r\n"
            "\r\n"
            " Time not valid   #File: bases\\04_1999.kvb  #Line: 10  #Parametr: <1X:00:00>\r\n"
            "    Line: \"------ 20-04-1999 1x:00:00\"\r\n"
            "\r\n");
  EXPECT_EQ(check_.Counts(10), (FileCounts{10, 1, 1, 4}));
}

// The parameter comes from the split, which upper-cases the fields and keeps a name longer than
// eight characters whole.
TEST_F(CheckLogTest, FieldIsShownAsSplit) {
  check_.CheckLine(text::Text("xyz verylongname.zip \"Nice\" 0"), 1);
  const std::string log = Read("vettrix.log");
  EXPECT_NE(log.find("#Parametr: <VERYLONGNAME.ZIP>\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("#Parametr: <0>\r\n"), std::string::npos) << log;
}

// A directory holding the log's name makes the open fail at the first fault.
TEST_F(CheckLogTest, LogThatCannotBeOpenedEndsTheRunWithTheBaseFilePosition) {
  std::filesystem::create_directory(dir_ / "vettrix.log");
  try {
    check_.CheckLine(line_, 9);
    ADD_FAILURE() << "the check went on";
  } catch (const platform::RunEnd& end) {
    EXPECT_EQ(end.exitCode, 1);
  }
  // The totals are drawn before the line is counted, so Files is still 0 while Lines is already 9.
  EXPECT_EQ(platform::console::TakeCaptured(),
            "\r Lines : 9      Sessions : 0      Files : 0      Errors : 0     \n"
            "ERROR:1  in file BASES\\04_1999.KVB  in line 9\n"
            "ERROR code mean: Can't open file \"vettrix.log\"\n"
            "\n");
  // An error is counted after the sink returns, and here the exception leaves before that.
  EXPECT_EQ(check_.Counts(9).errors, 0);
}

TEST_F(CheckLogTest, EachEntryIsInTheLogAsItIsFoundAndTheLogStaysOpenToTheRunsEnd) {
  log_.Write("first\r\n", "b.kvb", 1);
  EXPECT_EQ(Read("vettrix.log"), "first\r\n");  // a run killed now has lost nothing
  // A neighbouring check's first fault empties the log: this run's next entry follows its
  // entries, with no hole where this run's log had ended.
  CheckLog neighbour;
  // FirstFault belongs to each CheckLog, so this object empties the file even though log_ has
  // already written to it.
  neighbour.Write("the neighbour's\r\n", "c.kvb", 7);
  neighbour.Close();
  // log_ had written 7 bytes and the neighbour's entry has 17, so a write at the remembered
  // position would land inside that entry instead of after it.
  log_.Write("second\r\n", "b.kvb", 2);
  EXPECT_EQ(Read("vettrix.log"), "the neighbour's\r\nsecond\r\n");
  // The log stays open: a name removed meanwhile is not made again by the next entry.
  std::filesystem::remove(dir_ / "vettrix.log");
  log_.Write("third\r\n", "b.kvb", 3);
  log_.Close();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "vettrix.log"));
  EXPECT_EQ(platform::console::TakeCaptured(), "");
}

TEST_F(CheckLogTest, AnEntryThatCannotBeWrittenEndsTheRunAsAFailedClose) {
#ifdef _WIN32
  GTEST_SKIP() << "no device here refuses every write";
#endif
  // Opening /dev/full succeeds and writing to it fails, which separates this case from a log that
  // cannot be opened.
  std::filesystem::create_symlink("/dev/full", dir_ / "vettrix.log");
  try {
    check_.CheckLine(line_, 9);
    ADD_FAILURE() << "the check went on";
  } catch (const platform::RunEnd& end) {
    EXPECT_EQ(end.exitCode, 101);
  }
  EXPECT_EQ(platform::console::TakeCaptured(),
            "\r Lines : 9      Sessions : 0      Files : 0      Errors : 0     \n"
            "Runtime error 101 closing vettrix.log\n");
  EXPECT_EQ(check_.Counts(9).errors, 0);
}

}  // namespace
}  // namespace checker
