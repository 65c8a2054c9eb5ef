// --describe as a sysop meets it on the command line: what it needs beside it, and the build
// without archives (Windows), each refused with one line and code 64 before anything is
// checked or changed.

#include <gtest/gtest.h>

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
