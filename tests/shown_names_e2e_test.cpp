// Names that the programs find on the disk, or read in a configuration, reach the console and
// the logs with their control bytes escaped: no name writes a log entry of its own, and none
// sends the terminal a command.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::TempDir;
using e2e::WriteFile;
using Lines = std::vector<std::string>;

std::string Crlf(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

bool IsControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

// True when the screen holds a control byte other than those the console writes itself: LF,
// and CR, which takes the cursor back to redraw the totals.
bool ScreenHoldsControlByte(const std::string& screen) {
  for (char c : screen) {
    if (IsControlByte(c) && c != '\n' && c != '\r') return true;
  }
  return false;
}

// True when a log holds a control byte other than the CR LF that ends each of its lines.
bool LogHoldsControlByte(const std::string& log) {
  for (std::size_t at = 0; at < log.size(); ++at) {
    if (log.compare(at, 2, "\r\n") == 0) {
      ++at;
    } else if (IsControlByte(log[at])) {
      return true;
    }
  }
  return false;
}

// A file of the news area whose name, written raw into the check log, would be an entry of its
// own.
const std::string ForgingName = "x\r\nInvalid File Size  #File: FORGED.kvb";
// A base whose name clears the screen of a terminal that is sent it.
const std::string ClearingBase = "04\x1B[2J.kvb";

const std::string Session = "------ 20-04-2026 10:15:00 XX04";
const std::string NewsLine = "NEWS News.txt \"A file\" 9 2:345/6 2:345/7";
// A line with one fault of its own: its size.
const std::string ZeroSizeLine = "NEWS News.txt \"A file\" 0 2:345/6 2:345/7";

class ShownNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "bases");
    std::filesystem::create_directories(dir / "fido/files/news");
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    WriteFile(dir / "fido/config", "FileArea NEWS fido/files/news\n");
    WriteFile(dir / "fido/files/news/News.txt", "news text");
  }

  RunResult Vettrix(const Lines& args) {
    return e2e::Run(e2e::VettrixPath(), args, {.workingDirectory = dir.path()});
  }
  RunResult Msh(const Lines& args) {
    return e2e::Run(e2e::MshPath(), args, {.workingDirectory = dir.path()});
  }

  TempDir dir;
};

TEST_F(ShownNamesTest, AnAreaFileWhoseNameHoldsALineEndIsOneEntry) {
  SKIP_ON_WINDOWS("a Windows file name holds no control byte");
  WriteFile(dir / ("fido/files/news/" + ForgingName), "not recorded");
  WriteFile(dir / "bases/04_2026.kvb", Crlf({Session, NewsLine}));
  const RunResult run = Vettrix({"/A", "--files", "--areas=fido/config", "--strict"});
  EXPECT_EQ(run.exitCode, 10) << run.output;
  EXPECT_EQ(ReadFile(dir / "vettrix.log"),
            "File not in any base  #File: fido/files/news/x\\r\\nInvalid File Size  #File: "
            "FORGED.kvb\r\n\r\n");
  EXPECT_NE(run.output.find("\n1 file in the areas is in no base; see vettrix.log\n"),
            std::string::npos)
      << run.output;
}

TEST_F(ShownNamesTest, ABaseNameWithAnEscapeReachesNeitherTheScreenNorTheLogRaw) {
  SKIP_ON_WINDOWS("a Windows file name holds no control byte");
  WriteFile(dir / ("bases/" + ClearingBase), Crlf({Session, ZeroSizeLine}));
  // A second name of the base, as a killed repair leaves it: named on the screen.
  std::filesystem::create_hard_link(dir / ("bases/" + ClearingBase), dir / "bases/04\x1B[2J.kvx");
  // In a name that holds a control byte, its backslashes are doubled too.
  const std::string shownBase = "BASES\\\\04\\x1B[2J.kvb";
  const std::string entry = "Invalid File Size  #File: " + shownBase +
                            "  #Line: 2  #Parametr: <0>\r\n    Line: \"" + ZeroSizeLine +
                            "\"\r\n\r\n";
  // Checked on the main thread, checked ahead on others, and against the areas.
  const std::vector<Lines> runs = {
      {"/A"}, {"/A", "/C", "--quiet"}, {"/A", "--files", "--areas=fido/config"}};
  for (const Lines& args : runs) {
    SCOPED_TRACE(args.back());
    std::filesystem::remove(dir / "vettrix.log");
    const RunResult run = Vettrix(args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(ScreenHoldsControlByte(run.output)) << run.output;
    EXPECT_NE(run.output.find("\nChecking base : BASES\\\\04\\x1B[2J.KVB\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\nBASES\\\\04\\x1B[2J.kvx, a second name of the base file itself, "
                              "left by an interrupted repair (vettrix /F removes it)\n"),
              std::string::npos)
        << run.output;
    const std::string log = ReadFile(dir / "vettrix.log");
    EXPECT_FALSE(LogHoldsControlByte(log)) << log;
    EXPECT_EQ(log.substr(0, entry.size()), entry);
  }
}

TEST_F(ShownNamesTest, AFatalReportNamesTheBaseByTheRule) {
  SKIP_ON_WINDOWS("a Windows file name holds no control byte");
  WriteFile(dir / ("bases/" + ClearingBase), Crlf({Session, ZeroSizeLine}));
  // A check log that cannot be opened: a directory where the file is wanted.
  std::filesystem::create_directory(dir / "vettrix.log");
  const RunResult run = Vettrix({"/A"});
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_FALSE(ScreenHoldsControlByte(run.output)) << run.output;
  EXPECT_NE(run.output.find("\nERROR:1  in file BASES\\\\04\\x1B[2J.KVB  in line 2\n"),
            std::string::npos)
      << run.output;
}

TEST_F(ShownNamesTest, APathOfTheConfigurationIsShownByTheRule) {
  WriteFile(dir / "fido/config", "include \x1B[2Jmissing\n");
  WriteFile(dir / "bases/04_2026.kvb", Crlf({Session, NewsLine}));
  const RunResult run = Vettrix({"/A", "--files", "--areas=fido/config"});
  EXPECT_EQ(run.exitCode, 64) << run.output;
  EXPECT_FALSE(ScreenHoldsControlByte(run.output)) << run.output;
  EXPECT_NE(run.output.find(" include fido/\\x1B[2Jmissing: cannot read it"), std::string::npos)
      << run.output;
}

// Only the month and the year of a name are read by the mask: the character between them may
// be any byte, a control byte too.
TEST_F(ShownNamesTest, MshShowsAndLogsANameWithAControlByteEscaped) {
  SKIP_ON_WINDOWS("a Windows file name holds no control byte");
  WriteFile(dir / "bases/04\n2026.kvb", "April");
  WriteFile(dir /
                "bases/05\x1B"
                "2026.kvb",
            "May");
  const RunResult run = Msh({"bases"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const Lines renames = {"04\\n2026.kvb -> 2026_04.kvb Ok", "05\\x1B2026.kvb -> 2026_05.kvb Ok"};
  EXPECT_EQ(run.output, "Maskshift for Kavoria ver. 2.10.DPMI\n\n\nRename files:\n\n" + renames[0] +
                            "\n" + renames[1] + "\n\nDone.\n\n");
  const std::string log = ReadFile(dir / "msh.log");
  EXPECT_NE(log.find(Crlf({"", "Rename files:", "", renames[0], renames[1], "", "Done.", ""})),
            std::string::npos)
      << log;
  EXPECT_EQ(ReadFile(dir / "bases/2026_04.kvb"), "April");
  EXPECT_EQ(ReadFile(dir / "bases/2026_05.kvb"), "May");
}

TEST_F(ShownNamesTest, MshNamesATakenTargetsSourceEscaped) {
  SKIP_ON_WINDOWS("a Windows file name holds no control byte");
  WriteFile(dir / "bases/06\t2026.kvb", "June");
  WriteFile(dir / "bases/2026_06.kvb", "June, renamed before");
  const RunResult run = Msh({"bases"});
  EXPECT_EQ(run.exitCode, 5) << run.output;
  const std::string message =
      "Can't rename file 06\\t2026.kvb in 2026_06.kvb. File already exists.";
  EXPECT_EQ(run.output, "Maskshift for Kavoria ver. 2.10.DPMI\n\n\n" + message + "\n\n");
  EXPECT_NE(ReadFile(dir / "msh.log").find(Crlf({"", message, ""})), std::string::npos);
}

}  // namespace
