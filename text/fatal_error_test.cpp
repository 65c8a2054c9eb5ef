/*
 * Checks the wording of fatal reports and the exit code that goes with them, first on the report
 * line alone, then through FatalError with the console captured, and last with places taken from a
 * real text file. Each end of a run is caught as an exception, so one test can go through many of
 * them.
 */
#include "text/fatal_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/console.h"
#include "platform/run_end.h"
#include "platform/testing.h"
#include "text/fields.h"
#include "text/text_file.h"
#include "text/text_test_print.h"

namespace text {
namespace {

namespace fs = std::filesystem;

class FatalErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::console::CaptureForTests(); }
  // Drops whatever a failed test left in the capture.
  void TearDown() override { platform::console::TakeCaptured(); }

  // Runs FatalError and gives the exit code it ended the run with.
  static int ExitCodeOf(std::uint8_t code, const ErrorPlace& place, std::string_view message) {
    // The end of the run arrives here as a thrown RunEnd, which carries the exit code and lets the
    // test program go on.
    try {
      FatalError(code, place, message);
    } catch (const platform::RunEnd& end) {
      return end.exitCode;
    }
    ADD_FAILURE() << "FatalError returned";
    return -1;
  }
};

TEST_F(FatalErrorTest, ReportLineNamesTheFilePositionOrTheTask) {
  EXPECT_EQ(FatalReportLine(12, ErrorPlace::Task("")), "ERROR:12  in process: ");
  EXPECT_EQ(FatalReportLine(1, ErrorPlace::Task("Open base file")),
            "ERROR:1  in process: Open base file");
  // An empty name leaves three blanks in a row: one after "file" and two before "in line".
  EXPECT_EQ(FatalReportLine(0, ErrorPlace::FileLine("", 0)), "ERROR:0  in file   in line 0");
  EXPECT_EQ(FatalReportLine(255, ErrorPlace::FileLine("c:\\bases\\04_1999.kvb", 17)),
            "ERROR:255  in file C:\\BASES\\04_1999.KVB  in line 17");
  // Only a to z are upper-cased in the name.
  EXPECT_EQ(FatalReportLine(1, ErrorPlace::FileLine("b\x82z", 17)),
            "ERROR:1  in file B\x82Z  in line 17");
}

TEST_F(FatalErrorTest, WritesFourLinesAndEndsWithTheCode) {
  EXPECT_EQ(ExitCodeOf(12, ErrorPlace::Task(""), "Can't open log file"), 12);
  // The blank after "in process:" stays even when the task is empty.
  EXPECT_EQ(platform::console::TakeCaptured(),
            "\nERROR:12  in process: \nERROR code mean: Can't open log file\n\n");
}

TEST_F(FatalErrorTest, ExitCodeIsTheCodeForEveryValue) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int code = 0; code <= 255; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    EXPECT_EQ(ExitCodeOf(static_cast<std::uint8_t>(code), ErrorPlace::Task(""), "m"), code);
    // Taking the text also empties the capture, so each round compares one report and not all
    // those before it.
    EXPECT_EQ(platform::console::TakeCaptured(),
              "\nERROR:" + std::to_string(code) + "  in process: \nERROR code mean: m\n\n");
  }
}

TEST_F(FatalErrorTest, ReportAtAFilesLineCountsItsCommentsAndEmptyLines) {
  std::random_device random;
  // The random number keeps runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("fatal_error_test_" + std::to_string(random()));
  ASSERT_TRUE(fs::create_directory(dir));
  const std::string config = (dir / "kvra.ini").string();
  {
    // Binary mode keeps the CR LF ends as written, and the end of this block closes the stream, so
    // the whole text is in the file before OpenText reads it.
    std::ofstream out(config, std::ios::binary);
    out << "; settings\r\n\r\nBASEMASK xx\r\n";
  }
  TextFile file;
  ASSERT_TRUE(OpenText(config, file, ModeRead));
  Text line;
  EXPECT_EQ(NextLine(file, line, Comments::Skipped), LineRead::Blank);
  EXPECT_EQ(NextLine(file, line, Comments::Skipped), LineRead::Content);
  // The line number counts the comment and the empty line.
  EXPECT_EQ(
      ExitCodeOf(1, ErrorPlace::FileLine(file.Name(), file.LineCount()), "Base mask is not valid"),
      1);
  EXPECT_EQ(platform::console::TakeCaptured(), "\nERROR:1  in file " +
                                                   UpperAsciiText(config).Str() +
                                                   "  in line 3\nERROR code mean: Base mask is "
                                                   "not valid\n\n");
  file.Close();

  const std::string missing = (dir / "lastmon").string();
  TextFile lastmon;
  // A failed open still leaves the file's name and a line count of 0 for the place, and writes a
  // report of its own, which comes first in the captured text with the path in its given case.
  EXPECT_FALSE(OpenText(missing, lastmon, ModeRead));
  EXPECT_EQ(ExitCodeOf(16, ErrorPlace::FileLine(lastmon.Name(), lastmon.LineCount()),
                       "Can't open lasmonth file"),
            16);
  EXPECT_EQ(platform::console::TakeCaptured(),
            "RUXA report: Cannot open file  " + missing +
                " : File Not Found\n\nERROR:16  in file " + UpperAsciiText(missing).Str() +
                "  in line 0\nERROR code mean: Can't open lasmonth file\n\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace text
