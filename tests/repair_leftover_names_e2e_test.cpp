// Files named like a repair's copy (".<base>.vettrix-XXXXXX") are removed only where their
// bytes prove them what a repair cut short wrote of its base; a sysop's own file of that name
// is named and left alone, by a check and by a repair.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
const std::string NullLine = "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7\r\n";
const std::string RepairedNullLine = "XYZ file.zip \"No Desc\" 1024 2:345/6 2:345/6.7\r\n";
const std::string OtherLine = "XYZ other.zip \"Other\" 1 2:345/6 2:345/6\r\n";
const std::string Original = Session + NullLine + OtherLine;
const std::string Repaired = Session + RepairedNullLine + OtherLine;
// The base as the sysop kept it before he mended a description by hand.
const std::string SysopsBackup = Session + NullLine + "XYZ other.zip \"Old\" 1 2:345/6 2:345/6\r\n";

struct Bases {
  TempDir dir;
  Bases() {
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir / "bases");
  }
  std::string At(const std::string& name) const { return dir / ("bases/" + name); }
  e2e::RunResult Run(const std::vector<std::string>& args, const std::string& stopAt = {}) const {
    e2e::RunOptions options{.workingDirectory = dir.path()};
    if (!stopAt.empty()) options.environment.push_back("KV_STOP_AT=" + stopAt);
    return e2e::Run(stopAt.empty() ? e2e::VettrixPath() : e2e::VettrixWithStopsPath(), args,
                    options);
  }
  std::vector<std::string> Listing() const { return e2e::ListDirectory(dir / "bases"); }
};

bool Shows(const e2e::RunResult& run, const std::string& line) {
  for (const std::string& row : e2e::ScreenLines(run.output)) {
    if (row == line) return true;
  }
  return false;
}

std::string LeftAlone(const std::string& name) {
  return "BASES\\" + name + ", which no repair made, was left alone";
}

TEST(RepairLeftoverNames, ASysopsFilesNamedLikeCopiesAreLeftAloneAndARealCopyBesideThemRemoved) {
  Bases bases;
  WriteFile(bases.At("03_1999.kvb"), Original);
  WriteFile(bases.At("04_1999.kvb"), Original);
  WriteFile(bases.At(".04_1999.kvb.vettrix-backup"), SysopsBackup);
  WriteFile(bases.At(".03_1999.kvb.vettrix-mycopy"), "my notes on March\r\n");
  // What a repair cut short had written: the first part of the repaired base.
  const std::string cutCopy = ".04_1999.kvb.vettrix-Ab12Cd";
  WriteFile(bases.At(cutCopy), Repaired.substr(0, Session.size() + 20));
  const std::vector<std::string> theirs = {".03_1999.kvb.vettrix-mycopy",
                                           ".04_1999.kvb.vettrix-backup"};

  auto check = bases.Run({"/A"});
  EXPECT_EQ(check.exitCode, 0) << check.output;
  for (const std::string& name : theirs) EXPECT_TRUE(Shows(check, LeftAlone(name))) << check.output;
  EXPECT_TRUE(Shows(check, "BASES\\" + cutCopy +
                               ", an unfinished repaired copy, left by an interrupted repair "
                               "(vettrix /F removes it)"))
      << check.output;

  auto repair = bases.Run({"/A", "/F"});
  EXPECT_EQ(repair.exitCode, 0) << repair.output;
  for (const std::string& name : theirs) {
    EXPECT_TRUE(Shows(repair, LeftAlone(name))) << repair.output;
  }
  EXPECT_TRUE(Shows(repair, "Removed BASES\\" + cutCopy +
                                ", an unfinished repaired copy, left by an interrupted repair"))
      << repair.output;
  EXPECT_EQ(ReadFile(bases.At(".04_1999.kvb.vettrix-backup")), SysopsBackup);
  EXPECT_EQ(ReadFile(bases.At(".03_1999.kvb.vettrix-mycopy")), "my notes on March\r\n");
  EXPECT_EQ(ReadFile(bases.At("04_1999.kvb")), Repaired);
  EXPECT_EQ(ReadFile(bases.At("03_1999.kvb")), Repaired);
  EXPECT_EQ(bases.Listing(),
            (std::vector<std::string>{".03_1999.kvb.vettrix-mycopy", ".04_1999.kvb.vettrix-backup",
                                      "03_1999.kvb", "03_1999.kvx", "04_1999.kvb", "04_1999.kvx"}));
}

TEST(RepairLeftoverNames, ACopyOfANameThatDiffersOnlyInCaseIsNoCopyOfTheBase) {
  SKIP_ON_WINDOWS("two names that differ only in letter case cannot both exist");
  // A repair names its copy by its base's entry as on disk: this one's base, 04_1999.KVB, is
  // gone, and 04_1999.kvb is another file.
  Bases bases;
  WriteFile(bases.At("04_1999.kvb"), Original);
  const std::string twin = ".04_1999.KVB.vettrix-abcdef";
  WriteFile(bases.At(twin), Repaired.substr(0, 10));
  auto repair = bases.Run({"/A", "/F"});
  EXPECT_EQ(repair.exitCode, 0) << repair.output;
  EXPECT_TRUE(Shows(repair, LeftAlone(twin))) << repair.output;
  EXPECT_EQ(ReadFile(bases.At(twin)), Repaired.substr(0, 10));
  EXPECT_EQ(ReadFile(bases.At("04_1999.kvb")), Repaired);
}

TEST(RepairLeftoverNames, ACopyWhoseBaseMshRenamedIsProvenAgainstTheBaseItsBackupNameStillNames) {
  SKIP_ON_WINDOWS("SIGKILL reaches wine's loader, not the Windows program");
  Bases bases;
  WriteFile(bases.At("04_1999.kvb"), Original);
  ASSERT_EQ(bases.Run({"/A", "/F"}, "copy-written:KILL").exitCode, 128 + SIGKILL);
  ASSERT_EQ(bases.Listing().size(), 3u);
  const std::string copy = bases.Listing()[0];
  ASSERT_EQ(ReadFile(bases.At(copy)), Repaired);
  // Beside it, a sysop's file of a name of the same base, and one of a base that was removed.
  WriteFile(bases.At(".04_1999.kvb.vettrix-backup"), SysopsBackup);
  WriteFile(bases.At(".05_1999.kvb.vettrix-zzzzzz"), Repaired);
  auto renamed = e2e::Run(e2e::MshPath(), {"bases", "mm_yyyy", "yyyy_mm"},
                          {.workingDirectory = bases.dir.path()});
  ASSERT_EQ(renamed.exitCode, 0) << renamed.output;

  auto repair = bases.Run({"/A", "/F"});
  EXPECT_EQ(repair.exitCode, 0) << repair.output;
  EXPECT_TRUE(Shows(repair, "Removed BASES\\" + copy +
                                ", an unfinished repaired copy of a base file that is gone, left "
                                "by an interrupted repair"))
      << repair.output;
  EXPECT_TRUE(Shows(repair, LeftAlone(".04_1999.kvb.vettrix-backup"))) << repair.output;
  EXPECT_TRUE(Shows(repair, LeftAlone(".05_1999.kvb.vettrix-zzzzzz"))) << repair.output;
  EXPECT_EQ(ReadFile(bases.At("1999_04.kvb")), Repaired);
  EXPECT_EQ(ReadFile(bases.At("1999_04.kvx")), Original);
  EXPECT_EQ(bases.Listing(),
            (std::vector<std::string>{".04_1999.kvb.vettrix-backup", ".05_1999.kvb.vettrix-zzzzzz",
                                      "1999_04.kvb", "1999_04.kvx"}));
}

}  // namespace
