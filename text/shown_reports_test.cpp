// The reports of the text unit name a file by the rule of platform/shown_text.h: a name found
// on the disk can neither begin a line of its own nor send the terminal a command.

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/testing.h"
#include "text/fatal_error.h"
#include "text/text_file.h"

namespace text {
namespace {

TEST(ShownReports, NameTheFileByTheRule) {
  platform::console::CaptureForTests();
  const struct {
    std::string name;
    std::string openReport;
    std::string placeLine;
  } cases[] = {
      {"BASES\\04_2026.kvb", "BASES\\04_2026.kvb",
       "ERROR:1  in file BASES\\04_2026.KVB  in line 2"},
      {"BASES\\04\x1B[2J.kvb", "BASES\\\\04\\x1B[2J.kvb",
       "ERROR:1  in file BASES\\\\04\\x1B[2J.KVB  in line 2"},
      {"x\r\nERROR:5", "x\\r\\nERROR:5", "ERROR:1  in file X\\r\\nERROR:5  in line 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.openReport);
    ShowOpenFailure(c.name, platform::DosFileNotFound);
    EXPECT_EQ(platform::console::TakeCaptured(),
              "RUXA report: Cannot open file  " + c.openReport + " : File Not Found\n");
    EXPECT_EQ(FatalReportLine(1, ErrorPlace::FileLine(c.name, 2)), c.placeLine);
  }
  platform::ResetTestSeams();
}

}  // namespace
}  // namespace text
