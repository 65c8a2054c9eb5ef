// --describe as a sysop meets it on the command line: what it needs beside it (the areas, an
// archive library that loads), and the build without archives (Windows), each refused with one
// line and code 64 before anything is checked or changed.

#include <gtest/gtest.h>

#include <cstdlib>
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

const std::string Base =
    "------ 20-04-1999 10:15:00 XX10\r\n"
    "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D\r\n";
const std::string NotInThisBuild =
    "vettrix: --describe is not in this build, which reads no archives; see vettrix --help\n";

TEST(Describe, WithoutTheRepairOrTheAreasItIsRefusedAndNothingIsChecked) {
  const struct {
    Lines args;
    std::vector<std::string> environment;
    std::string line;  // on a build that reads archives
  } cases[] = {
      {{"--describe", "04_1999.kvb"},
       {"FIDOCONFIG=fido.conf"},
       "vettrix: --describe works with the repair of /F only; see vettrix --help\n"},
      {{"/A", "--describe"},
       {},
       "vettrix: --describe works with the repair of /F only; see vettrix --help\n"},
      {{"/F", "04_1999.kvb", "--describe"},
       {},
       "vettrix: --describe needs the file areas: give --areas=FILE or set FIDOCONFIG\n"},
      {{"--describe", "/A", "/f", "--quiet"},
       {},
       "vettrix: --describe needs the file areas: give --areas=FILE or set FIDOCONFIG\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args[1]);
    TempDir dir;
    WriteFile(dir / "kvra.ini", "BASEPATH .\r\n");
    WriteFile(dir / "04_1999.kvb", Base);

    const RunResult run = e2e::Run(e2e::VettrixPath(), c.args,
                                   {.workingDirectory = dir.path(),
                                    .shellSetup = {"unset FIDOCONFIG"},
                                    .environment = c.environment});

    EXPECT_EQ(run.exitCode, 64) << run.output;
    // No window clear, no banner: the line alone.
    EXPECT_EQ(run.output, e2e::OnWindows() ? NotInThisBuild : c.line);
    EXPECT_EQ(ReadFile(dir / "04_1999.kvb"), Base);
    EXPECT_EQ(e2e::ListDirectory(dir.path()), (Lines{"04_1999.kvb", "kvra.ini"}));
  }
}

// Runs command in dir with a shell; false when it fails.
bool ShellIn(const TempDir& dir, const std::string& command) {
  const std::string line = "cd '" + dir.path() + "' && (" + command + ") >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

// A repair under --describe over areas of a FidoNet configuration, with archives that zip and
// bsdtar make here: each empty description becomes its archive's FILE_ID.DIZ, or NODESCINTIC
// where there is none to read.
TEST(Describe, EachEmptyDescriptionTakesItsArchivesTextOrTheFixedOne) {
  SKIP_ON_WINDOWS("the Windows build reads no archives");
  TempDir dir;
  if (!ShellIn(dir, "command -v zip && command -v bsdtar")) {
    GTEST_SKIP() << "zip or bsdtar is not installed (Debian packages zip, libarchive-tools)";
  }
  ASSERT_TRUE(ShellIn(
      dir,
      "mkdir utils long && cd utils && printf 'Best tool v1.0\r\n  for sysops\r\n' > FILE_ID.DIZ "
      "&& zip -q tool.zip FILE_ID.DIZ && bsdtar -cjf tool.tbz FILE_ID.DIZ && "
      "printf 'The \"best\"\tcolors\001\002 \260\261\262 box\r\n\032junk' > FILE_ID.DIZ && "
      "zip -q odd.zip FILE_ID.DIZ && rm FILE_ID.DIZ && printf 'MZ' > plain.exe && "
      "zip -q nodiz.zip plain.exe && head -c 30000000 /dev/zero > FILE_ID.DIZ && "
      "zip -q bomb.zip FILE_ID.DIZ && rm FILE_ID.DIZ && head -c 60 tool.zip > cut.zip && "
      "cd ../long && for i in 1 2 3 4 5 6 7 8; do printf 'word%s ' $i; done > FILE_ID.DIZ && "
      "zip -q l.zip FILE_ID.DIZ"));
  const std::string tag60(60, 'L');
  WriteFile(dir / "fido.conf", "FileArea UTILS " + dir / "utils" + " 2:345/6\n" +
                                   "FileArea QUIET " + dir / "utils" + " -nodiz\n" + "FileArea " +
                                   tag60 + " " + dir / "long" + "\n");
  WriteFile(dir / "kvra.ini", "BASEPATH .\r\n");
  const std::string session = "------ 20-04-1999 10:15:00 XX10";
  const std::string tail = " 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";
  // A line of 255 characters but for a description's room of 30.
  const std::string filler(255 - (tag60 + " l.zip \"\"").size() - tail.size() - 30, ' ');
  const struct {
    std::string line;
    std::string repaired;
  } lines[] = {
      {"UTILS tool.zip \"\"" + tail, "UTILS tool.zip \"Best tool v1.0 for sysops\"" + tail},
      {"UTILS tool.tbz \"\"" + tail, "UTILS tool.tbz \"Best tool v1.0 for sysops\"" + tail},
      {"utils tool.zip \"\"" + tail, "utils tool.zip \"Best tool v1.0 for sysops\"" + tail},
      {"UTILS odd.zip \"\"" + tail, "UTILS odd.zip \"The 'best' colors \xb0\xb1\xb2 box\"" + tail},
      {tag60 + " l.zip \"\"" + filler + tail,
       tag60 + " l.zip \"word1 word2 word3 word4 word5\"" + filler + tail},
      {"UTILS nodiz.zip \"\"" + tail, "UTILS nodiz.zip \"No Desc\"" + tail},
      {"UTILS cut.zip \"\"" + tail, "UTILS cut.zip \"No Desc\"" + tail},
      {"UTILS bomb.zip \"\"" + tail, "UTILS bomb.zip \"No Desc\"" + tail},
      {"UTILS gone.zip \"\"" + tail, "UTILS gone.zip \"No Desc\"" + tail},
      {"QUIET tool.zip \"\"" + tail, "QUIET tool.zip \"No Desc\"" + tail},
      {"OTHER tool.zip \"\"" + tail, "OTHER tool.zip \"No Desc\"" + tail},
      {"UTILS tool.zip \"Mine\"" + tail, "UTILS tool.zip \"Mine\"" + tail},
  };
  std::string base = session + "\r\n";
  std::string repaired = base;
  for (const auto& l : lines) {
    base += l.line + "\r\n";
    repaired += l.repaired + "\r\n";
  }
  WriteFile(dir / "04_1999.kvb", base);

  const RunResult run =
      e2e::Run(e2e::VettrixPath(), {"04_1999.kvb", "/F", "--describe", "--areas=fido.conf"},
               {.workingDirectory = dir.path(), .shellSetup = {"unset FIDOCONFIG"}});

  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(dir / "04_1999.kvb"), repaired);
  // Nothing in the areas changed, nothing was unpacked beside them.
  EXPECT_EQ(e2e::ListDirectory(dir / "utils"), (Lines{"bomb.zip", "cut.zip", "nodiz.zip", "odd.zip",
                                                      "plain.exe", "tool.tbz", "tool.zip"}));
}

// Where the archive library cannot be loaded (a damaged one), or is a library without the
// functions the readers call, in the loader's path ahead of the system's: one line naming it
// with the loader's reason, before the screen is cleared and before anything is read (the
// areas' configuration named is not there, and is not missed).
TEST(Describe, WithoutAnArchiveLibraryThatLoadsItIsRefusedAndNothingIsRead) {
  SKIP_ON_WINDOWS("the Windows build reads no archives");
  if (KV_PROGRAMS_LINKED_STATICALLY) GTEST_SKIP() << "libarchive is linked into these programs";
  const struct {
    std::string what;
    std::string library;  // the bytes of the file named libarchive.so.13
    std::string reason;   // what the loader's reason says
  } cases[] = {
      {"a damaged library", std::string(200, 'x'), "invalid ELF header"},
      {"a library without the functions", ReadFile(KV_TEST_LIBRARY_PATH),
       "undefined symbol: archive_read_new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir / "kvra.ini", "BASEPATH .\r\n");
    WriteFile(dir / "04_1999.kvb", Base);
    std::filesystem::create_directory(dir / "lib");
    WriteFile(dir / "lib/libarchive.so.13", c.library);

    const RunResult run = e2e::Run(
        e2e::VettrixPath(), {"/F", "04_1999.kvb", "--describe", "--areas=fido.conf"},
        {.workingDirectory = dir.path(), .environment = {"LD_LIBRARY_PATH=" + dir / "lib"}});

    EXPECT_EQ(run.exitCode, 64) << run.output;
    const std::string start =
        "vettrix: --describe needs the library libarchive.so.13, which "
        "cannot be loaded: " +
        dir / "lib/libarchive.so.13: ";
    EXPECT_EQ(run.output.substr(0, start.size()), start);
    EXPECT_NE(run.output.find(c.reason, start.size()), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(ReadFile(dir / "04_1999.kvb"), Base);
    EXPECT_EQ(e2e::ListDirectory(dir.path()), (Lines{"04_1999.kvb", "kvra.ini", "lib"}));
  }
}

TEST(Describe, OnWindowsItIsNotInTheBuildWhateverElseIsGiven) {
  if (!e2e::OnWindows()) GTEST_SKIP() << "the Windows build alone reads no archives";
  TempDir dir;
  WriteFile(dir / "04_1999.kvb", Base);
  for (const Lines& args :
       {Lines{"--describe", "/F", "04_1999.kvb"}, Lines{"--help", "--describe"}}) {
    const RunResult run =
        e2e::Run(e2e::VettrixPath(), args,
                 {.workingDirectory = dir.path(), .environment = {"FIDOCONFIG=fido.conf"}});
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(run.output, NotInThisBuild);
    EXPECT_EQ(ReadFile(dir / "04_1999.kvb"), Base);
  }
}

}  // namespace
