// The null-description repair (/F) on real files: what the repaired base file holds, what
// stays beside it, and that a repair that cannot be completed leaves the original as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::Exists;
using e2e::ReadFile;

using e2e::TempDir;
using e2e::WriteFile;

// The constants carry their CR LF line ends because the tests compare whole file contents, and a
// changed line end must show.
const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
const std::string CleanLine = "XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7\r\n";
const std::string NullLine = "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7\r\n";
const std::string RepairedNullLine = "XYZ file.zip \"No Desc\" 1024 2:345/6 2:345/6.7\r\n";

struct Bases {
  TempDir dir;
  explicit Bases(const std::string& config = "BASEPATH bases\r\n") {
    WriteFile(dir / "kvra.ini", config);
    std::filesystem::create_directory(dir / "bases");
  }
  // shellSetup holds shell commands that take effect before the program starts, such as ulimit; an
  // empty list leaves the run unrestricted.
  e2e::RunResult Vettrix(const std::vector<std::string>& args,
                         std::vector<std::string> shellSetup = {}) {
    return e2e::Run(e2e::VettrixPath(), args,
                    {.workingDirectory = dir.path(), .shellSetup = std::move(shellSetup)});
  }
};

TEST(Repair, CleanFileIsCopiedUnchangedAndKeptBeside) {
  Bases bases;
  const std::string original = Session + CleanLine + CleanLine;
  WriteFile(bases.dir / "bases/04_1999.kvb", original);

  auto run = bases.Vettrix({"/A", "/F"});

  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(bases.dir / "bases/04_1999.kvb"), original);
  // A repair makes the backup even if it had nothing to change, so a .kvx does not prove that the
  // base was altered.
  EXPECT_EQ(ReadFile(bases.dir / "bases/04_1999.kvx"), original);
  EXPECT_FALSE(Exists(bases.dir / "vettrix.log"));
}

TEST(Repair, OnlyTheFirstEmptyQuotesOfALineAreReplacedAndNoFaultIsLogged) {
  Bases bases;
  // The second pair stands after the addresses. The repair fills the first pair of a line and
  // leaves the later one, so this line grows by seven characters, not fourteen.
  const std::string twice = "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7 \"\"\r\n";
  const std::string original = Session + NullLine + twice + CleanLine;
  WriteFile(bases.dir / "bases/04_1999.kvb", original);

  auto run = bases.Vettrix({"bases\\04_1999.kvb", "/F"});

  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(bases.dir / "bases/04_1999.kvb"),
            Session + RepairedNullLine +
                "XYZ file.zip \"No Desc\" 1024 2:345/6 2:345/6.7 \"\"\r\n" + CleanLine);
  EXPECT_EQ(ReadFile(bases.dir / "bases/04_1999.kvx"), original);
  EXPECT_FALSE(Exists(bases.dir / "vettrix.log"));
}

// Quoted text keeps its blanks and case. Unquoted text ends at the first blank and is put in
// capitals, so "nodesc here" gives "NODESC". With an empty text the line stays as it was.
TEST(Repair, ConfiguredTextIsUsedAndAnEmptyOneCopiesLinesUnchanged) {
  struct Case {
    std::string config;
    std::string expectedLine;
  } cases[] = {
      {"NODESCINTIC \"No description given\"\r\n",
       "XYZ file.zip \"No description given\" 1024 2:345/6 2:345/6.7\r\n"},
      {"NODESCINTIC nodesc here\r\n", "XYZ file.zip \"NODESC\" 1024 2:345/6 2:345/6.7\r\n"},
      {"NODESCINTIC \"\"\r\n", NullLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    // Each case needs a fresh directory: the .kvx left by the previous one would stop the next
    // repair with exit code 5.
    Bases bases("BASEPATH bases\r\n" + c.config);
    WriteFile(bases.dir / "bases/04_1999.kvb", Session + NullLine);
    auto run = bases.Vettrix({"/A", "/F"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile(bases.dir / "bases/04_1999.kvb"), Session + c.expectedLine);
  }
}

TEST(Repair, SecondRunStopsAtTheTakenTemporaryNameAndTouchesNothing) {
  Bases bases;
  WriteFile(bases.dir / "bases/04_1999.kvb", Session + NullLine);
  ASSERT_EQ(bases.Vettrix({"/A", "/F"}).exitCode, 0);
  const std::string repaired = ReadFile(bases.dir / "bases/04_1999.kvb");
  const std::string before = ReadFile(bases.dir / "bases/04_1999.kvx");

  auto second = bases.Vettrix({"/A", "/F"});

  // The .kvx of the first run holds the original content. Overwriting it with the repaired base
  // would lose that content, so the second run ends with 5 and changes neither file.
  EXPECT_EQ(second.exitCode, 5) << second.output;
  EXPECT_NE(second.output.find("Runtime error 5"), std::string::npos) << second.output;
  EXPECT_EQ(ReadFile(bases.dir / "bases/04_1999.kvb"), repaired);
  EXPECT_EQ(ReadFile(bases.dir / "bases/04_1999.kvx"), before);
}

TEST(Repair, AllBasesAreEachRepairedOnceAndOtherFaultsStillLogged) {
  Bases bases;
  // One line with two faults: the empty description is repaired, while the size 0 stays in the
  // base and goes to the log.
  const std::string badSize = "XYZ file.zip \"\" 0 2:345/6 2:345/6.7\r\n";
  WriteFile(bases.dir / "bases/03_1999.kvb", Session + NullLine);
  WriteFile(bases.dir / "bases/04_1999.kvb", Session + badSize);
  WriteFile(bases.dir / "bases/05_1999.kvb", Session + CleanLine);

  auto run = bases.Vettrix({"/A", "/F"});

  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(bases.dir / "bases/03_1999.kvb"), Session + RepairedNullLine);
  EXPECT_EQ(ReadFile(bases.dir / "bases/04_1999.kvb"),
            Session + "XYZ file.zip \"No Desc\" 0 2:345/6 2:345/6.7\r\n");
  EXPECT_EQ(ReadFile(bases.dir / "bases/05_1999.kvb"), Session + CleanLine);
  for (const char* name : {"03_1999.kvx", "04_1999.kvx", "05_1999.kvx"}) {
    EXPECT_TRUE(Exists(bases.dir / (std::string("bases/") + name))) << name;
  }
  // Three bases and three backups; a seventh name would be a working copy left behind.
  EXPECT_EQ(e2e::ListDirectory(bases.dir / "bases").size(), 6u);
  std::string log = ReadFile(bases.dir / "vettrix.log");
  EXPECT_EQ(log,
            "Invalid File Size  #File: BASES\\04_1999.kvb  #Line: 2  #Parametr: <0>\r\n"
            "    Line: \"XYZ file.zip \"\" 0 2:345/6 2:345/6.7\"\r\n"
            "\r\n");
  // Each file is checked once: three headers.
  std::size_t headers = 0;
  for (std::size_t at = 0; (at = run.output.find("Checking base : ", at)) != std::string::npos;
       ++at) {
    ++headers;
  }
  EXPECT_EQ(headers, 3u);
}

TEST(Repair, CommentLinesAndLongLinesAreKeptWhole) {
  Bases bases;
  const std::string comment = "; a note about \"\" empty quotes\r\n";
  // 39 characters and 300 more make 339, so a reader that cut lines at 255 characters would lose
  // the tail.
  const std::string longNull =
      "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7 " + std::string(300, 'x') + "\r\n";
  // This line ends in LF alone; the repaired copy ends it with CR LF, so the base gains one byte
  // here besides the new text.
  const std::string lfOnly = "XYZ other.zip \"\" 1 2:345/6 2:345/6\n";
  WriteFile(bases.dir / "bases/04_1999.kvb", comment + Session + longNull + lfOnly);

  auto run = bases.Vettrix({"/A", "/F"});

  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(bases.dir / "bases/04_1999.kvb"),
            comment + Session + "XYZ file.zip \"No Desc\" 1024 2:345/6 2:345/6.7 " +
                std::string(300, 'x') + "\r\n" + "XYZ other.zip \"No Desc\" 1 2:345/6 2:345/6\r\n");
}

TEST(Repair, DotsInTheDirectoryPartStayWhereTheyAre) {
  // Both the directories and the file name hold dots. Only the last extension may change,
  // 04.1999.kvb to 04.1999.kvx; cutting at an earlier dot would give a name in another place.
  Bases bases("BASEPATH ../base.dir/fido.net\r\nBASEMASK mm.yyyy\r\n");
  std::filesystem::create_directories(bases.dir / "work");
  std::filesystem::create_directories(bases.dir / "base.dir/fido.net");
  // The run starts in work, from where ../base.dir resolves, so kvra.ini has to be there too.
  WriteFile(bases.dir / "work/kvra.ini", ReadFile(bases.dir / "kvra.ini"));
  WriteFile(bases.dir / "base.dir/fido.net/04.1999.kvb", Session + NullLine);

  auto run = e2e::Run(e2e::VettrixPath(), {"/A", "/F"}, {.workingDirectory = bases.dir / "work"});

  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(bases.dir / "base.dir/fido.net/04.1999.kvb"), Session + RepairedNullLine);
  EXPECT_EQ(ReadFile(bases.dir / "base.dir/fido.net/04.1999.kvx"), Session + NullLine);
  EXPECT_EQ(e2e::ListDirectory(bases.dir / "base.dir/fido.net").size(), 2u);
}

TEST(Repair, AFailedWriteLeavesTheOriginalAsItWas) {
  Bases bases;
  // Long lines, so that the copy passes the size limit below while the console output does not.
  const std::string longNull =
      "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7 " + std::string(200, 'x') + "\r\n";
  std::string original = Session;
  // Each line is 241 bytes, so the base has 33 + 40 * 241 = 9673 bytes and its repaired copy would
  // have 9953.
  for (int i = 0; i < 40; ++i) original += longNull;
  WriteFile(bases.dir / "bases/04_1999.kvb", original);

  // ulimit -f counts blocks of 512 bytes, so writing stops at 6144. With XFSZ ignored, which the
  // program inherits, the write fails with an error; otherwise the signal would end the process
  // before it could clean up.
  auto run = bases.Vettrix({"/A", "/F"}, {"trap '' XFSZ", "ulimit -f 12"});

  EXPECT_EQ(run.exitCode, 101) << run.output;
  EXPECT_NE(run.output.find("Runtime error 101 closing BASES\\04_1999.kvb"), std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFile(bases.dir / "bases/04_1999.kvb"), original);
  EXPECT_FALSE(Exists(bases.dir / "bases/04_1999.kvx"));
}

TEST(Repair, ACopyThatCannotBeCreatedLeavesTheOriginalAsItWas) {
  SKIP_ON_WINDOWS(
      "the descriptors are limited with ulimit -n, which Windows handles know nothing of");
  Bases bases;
  const std::string original = Session + NullLine;
  WriteFile(bases.dir / "bases/04_1999.kvb", original);

  // Standard input, output, error, the base directory's lock and the reader on the base file
  // leave no descriptor for the repaired copy.
  auto run = bases.Vettrix({"bases/04_1999.kvb", "/F"}, {"ulimit -n 5"});

  EXPECT_EQ(run.exitCode, 4) << run.output;
  EXPECT_NE(run.output.find("RUXA report: Cannot open file  bases/04_1999.kvb : Not Recognized "
                            "Error\nRuntime error 4 creating bases/04_1999.kvb\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFile(bases.dir / "bases/04_1999.kvb"), original);
  EXPECT_FALSE(Exists(bases.dir / "bases/04_1999.kvx"));
}

}  // namespace
