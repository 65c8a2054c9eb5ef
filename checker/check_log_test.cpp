#include "checker/check_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "checker/settings.h"
#include "checker/test_support.h"
#include "platform/run_end.h"
#include "text/fatal_error.h"
#include "text/fields.h"
#include "text/text_file.h"

namespace checker {
namespace {

TEST(FaultEntry, ThreeLinesWithAndWithoutAField) {
  EXPECT_EQ(FaultEntry("Invalid File Size", "C:\\BASES\\04_1999.kvb", 17, 3, "0",
                       "XYZ file.zip \"d\" 0 2:345/6 2:345/6.7"),
            "Invalid File Size  #File: C:\\BASES\\04_1999.kvb  #Line: 17  #Parametr: <0>\r\n"
            "    Line: \"XYZ file.zip \"d\" 0 2:345/6 2:345/6.7\"\r\n"
            "\r\n");
  EXPECT_EQ(FaultEntry(" Date and/or Time not present", "b.kvb", 3, 0, "ignored", "------"),
            " Date and/or Time not present  #File: b.kvb  #Line: 3\r\n"
            "    Line: \"------\"\r\n"
            "\r\n");
  EXPECT_EQ(FaultEntry("No CRC", "b.kvb", 1234567, 6, "", ""),
            "No CRC  #File: b.kvb  #Line: 1234567  #Parametr: <>\r\n    Line: \"\"\r\n\r\n");
}

class LogFaultTest : public testing::CheckerTest {
 protected:
  void SetUp() override {
    CheckerTest::SetUp();
    BaseFileName = "bases\\04_1999.kvb";
    CurrentLine = "xyz File.zip \"Nice\" 0";
    text::SplitRules rules;
    rules.SetKeepQuotes(true);
    split_ = text::SplitFields(CurrentLine, true, rules);
    text::LineCount = 9;
  }

  text::FieldSplit split_;
};

TEST_F(LogFaultTest, FirstFaultEmptiesTheLogAndLaterOnesAppend) {
  Write("vettrix.log", "from an earlier run\r\n");
  FirstFault = true;
  LogFault("Invalid File Size", 3, split_);
  EXPECT_FALSE(FirstFault);
  text::LineCount = 10;
  LogFault("Current date less than previous", 0, split_);

  EXPECT_EQ(Read("vettrix.log"),
            "Invalid File Size  #File: bases\\04_1999.kvb  #Line: 9  #Parametr: <0>\r\n"
            "    Line: \"xyz File.zip \"Nice\" 0\"\r\n"
            "\r\n"
            "Current date less than previous  #File: bases\\04_1999.kvb  #Line: 10\r\n"
            "    Line: \"xyz File.zip \"Nice\" 0\"\r\n"
            "\r\n");
  EXPECT_EQ(ErrorCount, 2);
  EXPECT_EQ(text::LineCount, 10);  // the log is not a file that LineCount counts
}

TEST_F(LogFaultTest, FieldIsShownAsSplit) {
  FirstFault = true;
  LogFault("Wrong FileName or not DOS FileName used", 1, split_);
  LogFault("Too long Description", 2, split_);
  const std::string log = Read("vettrix.log");
  EXPECT_NE(log.find("#Parametr: <FILE.ZIP>\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("#Parametr: <\"Nice\">\r\n"), std::string::npos) << log;
}

TEST_F(LogFaultTest, LogThatCannotBeOpenedEndsTheRunWithTheBaseFilePosition) {
  std::filesystem::create_directory(dir_ / "vettrix.log");
  text::CurrentFileName = "bases\\04_1999.kvb";
  FirstFault = true;
  try {
    LogFault("Invalid File Size", 3, split_);
    ADD_FAILURE() << "LogFault returned";
  } catch (const platform::RunEnd& end) {
    EXPECT_EQ(end.exitCode, 1);
  }
  EXPECT_EQ(platform::console::TakeCaptured(),
            "\n"
            "ERROR:1  in file BASES\\04_1999.KVB  in line 9\n"
            "ERROR code mean: Can't open file \"vettrix.log\"\n"
            "\n");
  EXPECT_EQ(ErrorCount, 0);
}

TEST_F(LogFaultTest, AppendingToALogRemovedDuringTheRunEndsIt) {
  FirstFault = false;  // a fault was logged before, and the log has gone since
  EXPECT_THROW(LogFault("Invalid File Size", 3, split_), platform::RunEnd);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "vettrix.log"));
}

}  // namespace
}  // namespace checker
