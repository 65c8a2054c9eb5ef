#include "checker/record_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "checker/file_check.h"
#include "checker/scan.h"
#include "checker/test_support.h"
#include "text/fields.h"
#include "text/text_file.h"

namespace checker {
namespace {

const std::string Session10 = "------ 20-04-1999 10:15:00 XX10";
const std::string Session04 = "------ 20-04-1999 10:15:00 XX04";
const std::string Clean = "XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";

using Faults = std::vector<std::string>;

// Lines checked as the scan of a base file checks them, with the check log read back.
class RecordChecksTest : public testing::CheckerTest {
 protected:
  void SetUp() override {
    CheckerTest::SetUp();
    options_.startDate = clock_.Start();
    NewFile();
  }

  // A fresh check of a base file, with a fresh check log, under options_, the writer version
  // carried in being version.
  void NewFile(std::uint16_t version = 0) {
    std::filesystem::remove(dir_ / "vettrix.log");
    check_.reset();
    sink_.reset();
    log_ = std::make_unique<CheckLog>();
    sink_ = std::make_unique<ShownCheck>(*log_, "b.kvb");
    CheckState start;
    start.writerVersion = version;
    check_ = std::make_unique<FileCheck>("b.kvb", options_, *sink_, start);
    lines_ = 0;
  }

  const FileCheck& check() const { return *check_; }
  FileCounts Counts() const { return check_->Counts(lines_); }

  // The faults logged for lines, read in order as lines 1, 2, ... of one base file: one
  // "<line number> <message>" per entry, followed by " <field>" when the entry names one.
  Faults Check(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) check_->CheckLine(text::Text(line), ++lines_);
    Faults faults;
    const std::string log = Read("vettrix.log");
    std::size_t at = 0;
    for (std::size_t entry = 0; at < log.size(); ++entry) {
      std::size_t end = log.find("\r\n", at);
      std::string head = log.substr(at, end - at);
      for (int skip = 0; skip < 3; ++skip) at = log.find("\r\n", at) + 2;
      const std::size_t file = head.find("  #File: b.kvb  #Line: ");
      const std::size_t number = file + std::string("  #File: b.kvb  #Line: ").size();
      const std::size_t parameter = head.find("  #Parametr: ");
      std::string fault = head.substr(number, parameter - number) + " " + head.substr(0, file);
      if (parameter != std::string::npos) fault.append(" ").append(head, parameter + 13);
      faults.push_back(fault);
    }
    return faults;
  }

  Faults CheckAfter(const std::string& session, const std::string& line) {
    return Check({session, line});
  }

  CheckOptions options_;
  std::unique_ptr<CheckLog> log_;
  std::unique_ptr<ShownCheck> sink_;
  std::unique_ptr<FileCheck> check_;
  std::int32_t lines_ = 0;
};

TEST_F(RecordChecksTest, FileLineChecksFromWriterVersionFive) {
  struct Case {
    std::string line;
    Faults faults;
  } cases[] = {
      {Clean, {}},
      {"XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0a1b2c3d -$d", {}},
      {"XYZ abcdefgh.zip \"d\" 1 2:345/6 2:345/6 1", {}},
      {"XYZ abcdefghi.zip \"d\" 1 2:345/6 2:345/6 1",
       {"2 Wrong FileName or not DOS FileName used <ABCDEFGHI.ZIP>"}},
      {"XYZ f \"" + std::string(150, 'd') + "\" 1 2:345/6 2:345/6 1", {}},
      {"XYZ f \"" + std::string(151, 'd') + "\" 1 2:345/6 2:345/6 1",
       {"2 Too long Description <\"" + std::string(151, 'd') + "\">"}},
      {"XYZ f \"\" 1 2:345/6 2:345/6 1", {"2 Null Description <\"\">"}},
      {"XYZ f \"\"x 1 2:345/6 2:345/6 1", {}},
      {"XYZ f d 0 2:345/6 2:345/6 1", {"2 Invalid File Size <0>"}},
      {"XYZ f d -3 2:345/6 2:345/6 1", {"2 Invalid File Size <-3>"}},
      {"XYZ f d 12k 2:345/6 2:345/6 1", {"2 Invalid File Size <12K>"}},
      {"XYZ f d -1 2:345/6 2:345/6 1", {}},
      {"XYZ f d -2 2:345/6 2:345/6 1", {}},
      {"XYZ f d $400 2:345/6 2:345/6 1", {}},
      {"XYZ f d 1 2:345 2:345/6 1", {"2 Invalid Origin Address <2:345>"}},
      {"XYZ f d 1 2:345/6 345/6 1", {"2 Invalid From Address <345/6>"}},
      {"XYZ f d 1 2:345/6 2:345/6", {"2 No CRC <>"}},
      {"XYZ f d 1 2:345/6 2:345/6 0A1B2C3D4", {"2 Invalid CRC <0A1B2C3D4>"}},
      {"XYZ f d 1 2:345/6 2:345/6 xyz", {"2 Invalid CRC <XYZ>"}},
      {"XYZ f d 1 2:345/6 2:345/6 1 -$DD", {"2 Invalid Dupe sign <-$DD>"}},
      {"XYZ f d 1 2:345/6 2:345/6 1 x", {"2 Invalid Dupe sign <X>"}},
      {"XYZ file.zip",
       {"2 Invalid File Size <>", "2 Invalid Origin Address <>", "2 Invalid From Address <>",
        "2 No CRC <>"}},
      // Without quotes the description is one word, and the rest shifts into later fields.
      {"XYZ file.zip Nice file 1024 2:345/6 2:345/6.7 0A1B2C3D",
       {"2 Invalid File Size <FILE>", "2 Invalid Origin Address <1024>",
        "2 Invalid CRC <2:345/6.7>", "2 Invalid Dupe sign <0A1B2C3D>"}},
      {"XYZ abcdefghi.zip \"\" 0 x y zz! bad",
       {"2 Wrong FileName or not DOS FileName used <ABCDEFGHI.ZIP>", "2 Null Description <\"\">",
        "2 Invalid File Size <0>", "2 Invalid Origin Address <X>", "2 Invalid From Address <Y>",
        "2 Invalid CRC <ZZ!>", "2 Invalid Dupe sign <BAD>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    NewFile();
    EXPECT_EQ(CheckAfter(Session10, c.line), c.faults);
    EXPECT_EQ(Counts().errors, static_cast<std::int32_t>(c.faults.size()));
  }
}

TEST_F(RecordChecksTest, CrcAndDupeSignByVersionAndQuietNoCrc) {
  struct Case {
    std::string session;
    bool quietNoCrc;
    std::string line;
    Faults faults;
  } cases[] = {
      {Session04, false, "XYZ f d 1 2:345/6 2:345/6", {}},
      {Session04, false, "XYZ f d 1 2:345/6 2:345/6 xyz bad", {}},
      {"------ 20-04-1999 10:15:00", false, "XYZ f d 1 2:345/6 2:345/6 xyz bad", {}},
      {Session10, true, "XYZ f d 1 2:345/6 2:345/6", {}},
      {Session10, true, "XYZ f d 1 2:345/6 2:345/6 1 bad", {}},
      {Session10, true, "XYZ f d 1 2:345/6 2:345/6 xyz bad", {"2 Invalid CRC <XYZ>"}},
      {"------ 20-04-1999 10:15:00 XX-1", false, "XYZ f d 1 2:345/6 2:345/6", {"2 No CRC <>"}},
      {"------ 20-04-1999 10:15:00 XX5", false, "XYZ f d 1 2:345/6 2:345/6", {"2 No CRC <>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.session + " / " + c.line);
    options_.quietNoCrc = c.quietNoCrc;
    NewFile();
    EXPECT_EQ(CheckAfter(c.session, c.line), c.faults);
  }
}

TEST_F(RecordChecksTest, NullDescriptionIsNotReportedUnderFix) {
  options_.fixNullDesc = true;
  NewFile();
  EXPECT_EQ(CheckAfter(Session10, "XYZ f \"\" 1 2:345/6 2:345/6 1"), Faults{});
}

TEST_F(RecordChecksTest, FileLinesBeforeAnySessionAreJudgedByVersionZero) {
  EXPECT_EQ(Check({"XYZ f d 1 2:345/6 2:345/6"}), Faults{});
  EXPECT_EQ(check().WriterVersion(), 0);
  EXPECT_FALSE(check().State().versionSet);
  // Or by the version carried in from the file before.
  NewFile(5);
  EXPECT_EQ(Check({"XYZ f d 1 2:345/6 2:345/6"}), Faults{"1 No CRC <>"});
}

TEST_F(RecordChecksTest, WriterVersionFromCharactersThreeAndFourOfTheMark) {
  struct Case {
    const char* mark;
    std::uint16_t version;
  } cases[] = {
      {"XX10", 10}, {"XX04", 4}, {"", 0},    {"XX-1", 65535}, {"X", 1},     {"XX", 1},
      {"XXA5", 1},  {"XX5A", 2}, {"XX5", 5}, {"XX123", 12},   {"xx$f", 15}, {"KV07b", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    NewFile(999);
    Check({std::string("------ 20-04-1999 10:15:00 ") + c.mark});
    EXPECT_EQ(check().WriterVersion(), c.version);
    EXPECT_TRUE(check().State().versionSet);
  }
}

TEST_F(RecordChecksTest, SessionDateAndTime) {
  struct Case {
    const char* line;
    Faults faults;
  } cases[] = {
      {"------ 20-04-1999 10:15:00 XX10", {}},
      {"------", {"1  Date and/or Time not present"}},
      {"------ 20-04-1999", {"1  Date and/or Time not present"}},
      {"------ 31-02-1999 10:15:00 XX10",
       {"1  Date not valid  <31-02-1999>", "1 Current date less than previous"}},
      {"------ 1-1-1999 10:15:00", {}},
      {"------ 20-04-1999 23:60:60", {}},
      {"------ 20-04-1999 24:00:00", {"1  Time not valid  <24:00:00>"}},
      {"------ 20-04-1999 x", {}},  // too short for the picture: read as 00:00:00
      {"------ 20-04-1999 1x:00:00", {"1  Time not valid  <1X:00:00>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    NewFile();
    EXPECT_EQ(Check({c.line}), c.faults);
  }
}

TEST_F(RecordChecksTest, SessionDatesMustNotGoBack) {
  EXPECT_EQ(Check({"------ 20-04-1999 10:00:00", "------ 20-04-1999 11:00:00",
                   "------ 10-04-1999 10:00:00", "------ 15-04-1999 10:00:00",
                   "------ 21-04-1999 10:00:00"}),
            (Faults{"3 Current date less than previous", "4 Current date less than previous"}));
  EXPECT_EQ(check().LastSessionDay(), calendar::DayFromDMY(21, 4, 1999));
}

TEST_F(RecordChecksTest, ADateOfTheWrongLengthCountsAsTheFirstOfTheStartMonth) {
  // The clock of these tests stands in December 2024.
  Check({"------ 1-1-1999 10:15:00"});
  EXPECT_EQ(check().LastSessionDay(), calendar::DayFromDMY(1, 12, 2024));
  EXPECT_EQ(Check({"------ 20-04-1999 10:00:00"}), (Faults{"2 Current date less than previous"}));
}

TEST_F(RecordChecksTest, OnlyLinesWithFieldsAreCountedDrawnAndChecked) {
  // On a terminal whose clock moves a second between readings every drawing is written.
  platform::fixture::FixedMonotonicClock clock(0, 1'000'000'000);
  platform::console::CaptureForTests(platform::console::CaptureAs::Terminal);
  EXPECT_EQ(Check({"", "   ", "\t", " ,;=\t", Session10, Clean, "x"}),
            (Faults{"7 Invalid File Size <>", "7 Invalid Origin Address <>",
                    "7 Invalid From Address <>", "7 No CRC <>"}));
  EXPECT_EQ(Counts(), (FileCounts{7, 1, 2, 4}));
  const std::string console = platform::console::TakeCaptured();
  EXPECT_EQ(std::count(console.begin(), console.end(), '\r'), 3);
  // Each redraw shows the counters as they stood before the line's own checks.
  EXPECT_NE(console.find("\r Lines : 7      Sessions : 1      Files : 1      Errors : 0     "),
            std::string::npos)
      << console;
}

}  // namespace
}  // namespace checker
