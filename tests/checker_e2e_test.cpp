// vettrix run as a user runs it, in a fresh directory each: the exit code, the screen as a
// terminal shows it, the check log byte for byte, and the files left.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::ScreenLines;
using e2e::TempDir;
using e2e::WriteFile;
using Lines = std::vector<std::string>;

const std::string Banner = "Vettrix for Kavoria ver. 2.10.DPMI";
const std::string NoticeStart = std::string("Vettrix base checker for ") +
                                (e2e::OnWindows() ? "Windows" : "Linux") + ", built with ";
const std::string Session10 = "------ 20-04-1999 10:15:00 XX10";
const std::string Session04 = "------ 20-04-1999 10:15:00 XX04";
const std::string Clean = "XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";

std::string Crlf(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string Totals(int lines, int sessions, int files, int errors) {
  auto pad = [](int n) {
    std::string text = std::to_string(n);
    if (text.size() < 6) text.append(6 - text.size(), ' ');
    return text;
  };
  return " Lines : " + pad(lines) + " Sessions : " + pad(sessions) + " Files : " + pad(files) +
         " Errors : " + pad(errors);
}

// The screen of one base file's check, from its header to "Base check complete.".
Lines Checked(const std::string& shownName, int lines, int sessions, int files, int errors) {
  return {"", "Checking base : " + shownName, "", Totals(lines, sessions, files, errors),
          "", "Base check complete."};
}

Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One check log entry.
struct Entry {
  std::string message;
  int line;
  std::optional<std::string> field;
  std::string text;
};

std::string Log(const std::string& fileName, const std::vector<Entry>& entries) {
  std::string log;
  for (const Entry& e : entries) {
    log += e.message + "  #File: " + fileName + "  #Line: " + std::to_string(e.line);
    if (e.field) log += "  #Parametr: <" + *e.field + ">";
    log += "\r\n    Line: \"" + e.text + "\"\r\n\r\n";
  }
  return log;
}

// The month of today's date written by the mask mm_yyyy.
std::string ThisMonth() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d_%04d", local.tm_mon + 1, local.tm_year + 1900);
  return text;
}

// A working directory with a configuration file and a base directory "bases".
class Vettrix : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir_ / "bases");
  }

  RunResult Run(const Lines& args, std::string input = {}, std::string fakeTime = {}) {
    return RunProgram(e2e::VettrixPath(), args, std::move(input), std::move(fakeTime));
  }

  RunResult RunProgram(const std::string& program, const Lines& args, std::string input = {},
                       std::string fakeTime = {}) {
    e2e::RunOptions options;
    options.workingDirectory = dir_.path();
    options.input = std::move(input);
    options.fakeTime = std::move(fakeTime);
    return e2e::Run(program, args, options);
  }

  void Base(const std::string& name, const Lines& lines) {
    WriteFile(dir_ / ("bases/" + name), Crlf(lines));
  }

  std::string CheckLog() { return ReadFile(dir_ / "vettrix.log"); }

  // The screen after the banner; the banner itself is checked here.
  static Lines AfterBanner(const RunResult& run) {
    Lines screen = ScreenLines(run.output);
    if (screen.size() < 2 || screen[0] != Banner || screen[1].rfind(NoticeStart, 0) != 0) {
      ADD_FAILURE() << "no banner in:\n" << run.output;
      return screen;
    }
    return Lines(screen.begin() + 2, screen.end());
  }

  TempDir dir_;
};

// ---- start-up, usage and the configuration -------------------------------------------------

TEST_F(Vettrix, NoArgumentShowsBannerAndUsage) {
  RunResult run = Run({});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(AfterBanner(run),
            (Lines{"", "Usage:  vettrix basefile| /A | /M | /L [/C] [/F] [-C:config]", "",
                   "        basefile  - specify file for check",
                   "        /A        - check all base files",
                   "        /M        - check base file for current mounth",
                   "        /L        - get file for check from lastmon file",
                   "        /C        - don't notify no crc as error",
                   "        /F        - fix null description error",
                   "        -C:config - specify main kvra config file (default ~kvra.ini~)", ""}));
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(e2e::ListDirectory(dir_.path()), (Lines{"bases", "kvra.ini"}));
}

TEST_F(Vettrix, MissingConfigurationEndsWith15BeforeTheBanner) {
  std::filesystem::remove(dir_ / "kvra.ini");
  struct Case {
    Lines args;
    std::string shownName;
  } cases[] = {
      {{}, "kvra.ini"},
      {{"/A"}, "kvra.ini"},
      {{"/A", "-C:Other.INI"}, "Other.INI"},
      {{"-C:"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownName);
    RunResult run = Run(c.args);
    EXPECT_EQ(run.exitCode, 15);
    const std::string failure =
        c.shownName.empty() ? "Input file name must be specified" : "File Not Found";
    EXPECT_EQ(
        ScreenLines(run.output),
        (Lines{"RUXA report: Cannot open file  " + c.shownName + " : " + failure, "",
               "ERROR:15  in process: ", "ERROR code mean: Can't open kvra config file", ""}));
  }
}

TEST_F(Vettrix, InvalidBaseMaskEndsWith1AtItsLine) {
  std::filesystem::create_directory(dir_ / "cfg");
  WriteFile(dir_ / "cfg/my.ini", "; masks\r\nBASEPATH bases\r\n\r\nBaseMask MM_DD_YYYY\r\n");
  WriteFile(dir_ / "kvra.ini", "BASEMASK mm_yy\r\n");
  struct Case {
    Lines args;
    std::string location;
  } cases[] = {
      {{"/A"}, "in file KVRA.INI  in line 1"},
      {{"/A", "-c:cfg/my.ini"}, "in file CFG/MY.INI  in line 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    RunResult run = Run(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ScreenLines(run.output),
              (Lines{"", "ERROR:1  " + c.location, "ERROR code mean: Base mask is not valid", ""}));
  }
}

TEST_F(Vettrix, BaseMaskThatNamesMoreThanAFileEndsWith1) {
  Base("04_1999.kvb", {Session04});
  const char* masks[] = {"yyyy/mm", "yyyy\\mm", "c:mm_yyyy", "yyyy*mm", "mm?yyyy", "..yyyymm"};
  for (const char* mask : masks) {
    SCOPED_TRACE(mask);
    WriteFile(dir_ / "kvra.ini", std::string("BASEPATH bases\r\nBASEMASK ") + mask + "\r\n");
    RunResult run = Run({"/M"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ScreenLines(run.output), (Lines{"", "ERROR:1  in file KVRA.INI  in line 2",
                                              "ERROR code mean: Base mask is not valid", ""}));
    EXPECT_EQ(e2e::ListDirectory(dir_ / "bases"), Lines{"04_1999.kvb"});
  }
}

TEST_F(Vettrix, ConfigurationSpellingsOfTheBasePath) {
  std::filesystem::create_directories(dir_ / "Fido/Bases");
  WriteFile(dir_ / "Fido/Bases/04_1999.kvb", Crlf({Session04, Clean}));
  const char* configs[] = {
      "BASEPATH fido/bases\r\n",
      "BASEPATH=fido/bases\\\r\n",
      "basepath fido/bases ; the bases\r\n",
      "; nothing here\r\nBASEPATH elsewhere\r\nOTHERKEY x\r\nBASEPATH \"Fido/Bases\"\r\n",
  };
  for (const char* config : configs) {
    SCOPED_TRACE(config);
    WriteFile(dir_ / "kvra.ini", config);
    RunResult run = Run({"/A"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(AfterBanner(run), Checked("FIDO/BASES\\04_1999.KVB", 2, 1, 1, 0));
  }
}

// Directories whose names differ in case alone: the one the sysop typed is checked.
TEST_F(Vettrix, TheBasePathIsFoundAsTypedAmongItsCaseVariants) {
  SKIP_ON_WINDOWS("two names that differ only in letter case cannot both exist");
  const struct {
    const char* layout;
    std::vector<const char*> others;
  } layouts[] = {
      {"Fido/other and fido/bases", {"Fido/other"}},
      {"Fido/Bases and fido/bases", {"Fido/Bases"}},
      {"FIDO/BASES, Fido/Bases and fido/bases", {"FIDO/BASES", "Fido/Bases"}},
  };
  const struct {
    Lines args;
    std::string shownName;
  } runs[] = {
      {{"/A"}, "FIDO/BASES\\04_1999.KVB"},
      {{"/L"}, "FIDO/BASES\\04_1999.KVB"},
  };
  for (const auto& layout : layouts) {
    for (const auto& r : runs) {
      SCOPED_TRACE(std::string(layout.layout) + " " + r.args[0]);
      TempDir dir;
      for (const char* other : layout.others) {
        std::filesystem::create_directories(dir / other);
        WriteFile(dir / (std::string(other) + "/04_1999.kvb"), Crlf({Session04}));
        WriteFile(dir / (std::string(other) + "/lastmon"), "4 1999\r\n");
      }
      std::filesystem::create_directories(dir / "fido/bases");
      WriteFile(dir / "fido/bases/04_1999.kvb", Crlf({Session04, Clean, Clean}));
      WriteFile(dir / "fido/bases/lastmon", "4 1999\r\n");
      WriteFile(dir / "kvra.ini", "BASEPATH fido/bases\r\n");
      e2e::RunOptions options;
      options.workingDirectory = dir.path();
      RunResult run = e2e::Run(e2e::VettrixPath(), r.args, options);
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_EQ(AfterBanner(run), Checked(r.shownName, 3, 1, 2, 0));
    }
  }
}

// A repair among directories whose names differ in case alone: only the typed one is read,
// repaired and cleared of what an interrupted repair left, while the texts show BASEPATH.
TEST_F(Vettrix, ARepairTakesTheBasePathAsTypedAmongItsCaseVariants) {
  SKIP_ON_WINDOWS("two names that differ only in letter case cannot both exist");
  const std::string empty = "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";
  const std::string leftover = ".04_1999.kvb.vettrix-ABCDEF";
  TempDir dir;
  for (const char* base : {"Fido/Bases", "fido/bases"}) {
    std::filesystem::create_directories(dir / base);
    WriteFile(dir / (std::string(base) + "/04_1999.kvb"), Crlf({Session04, empty}));
    WriteFile(dir / (std::string(base) + "/lastmon"), "4 1999\r\n");
    // What a repair cut short had written: the first part of the base.
    WriteFile(dir / (std::string(base) + "/" + leftover), Crlf({Session04, empty}).substr(0, 20));
  }
  WriteFile(dir / "kvra.ini", "BASEPATH fido/bases\r\n");
  e2e::RunOptions options;
  options.workingDirectory = dir.path();
  RunResult run = e2e::Run(e2e::VettrixPath(), {"/L", "/F"}, options);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Removed FIDO/BASES\\" + leftover +
                            ", an unfinished repaired copy, left by an interrupted repair"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFile(dir / "fido/bases/04_1999.kvb"),
            Crlf({Session04, "XYZ file.zip \"No Desc\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D"}));
  EXPECT_FALSE(std::filesystem::exists(dir / ("fido/bases/" + leftover)));
  EXPECT_EQ(ReadFile(dir / "Fido/Bases/04_1999.kvb"), Crlf({Session04, empty}));
  EXPECT_TRUE(std::filesystem::exists(dir / ("Fido/Bases/" + leftover)));
  EXPECT_FALSE(std::filesystem::exists(dir / "Fido/Bases/04_1999.kvx"));
}

// A base directory that its user may enter but not read (mode 0300): the system refuses to
// show it, and that is what the report says, not that the file is missing.
TEST_F(Vettrix, AnUnreadableBaseDirectoryIsReportedAsAccessDenied) {
  Lines asUser;  // what runs a program as an ordinary user
  if (geteuid() == 0) {
    if (system("command -v setpriv >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "running as root without setpriv: no directory can be refused";
    }
    asUser = {"--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  Base("04_1999.KVB", {Session04});
  const std::string thisMonth = ThisMonth();
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
  if (geteuid() == 0 && chown((dir_ / "bases").c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "cannot give the base directory to the ordinary user";
  }
  std::filesystem::permissions(
      dir_ / "bases", std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);
  auto run = [&](const std::string& program, const Lines& args) {
    e2e::RunOptions options;
    options.workingDirectory = dir_.path();
    if (asUser.empty()) return e2e::Run(program, args, options);
    Lines words = asUser;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    return e2e::Run("setpriv", words, options);
  };
  if (run(e2e::VettrixPath(), {}).exitCode != 0) {
    GTEST_SKIP() << "the ordinary user cannot run " << e2e::VettrixPath();
  }
  const struct {
    Lines args;
    std::string shownName;
    std::string openedName;
  } cases[] = {
      {{"/A"}, "BASES\\*.KVB", "BASES\\*.kvb"},
      {{"/M"}, "BASES\\" + thisMonth + ".KVB", "BASES\\" + thisMonth + ".kvb"},
      {{"bases/04_1999.kvb"}, "BASES/04_1999.KVB", "bases/04_1999.kvb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult refused = run(e2e::VettrixPath(), c.args);
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_EQ(AfterBanner(refused),
              (Lines{"", "Checking base : " + c.shownName, "",
                     "RUXA report: Cannot open file  " + c.openedName + " : File Access Denied", "",
                     "ERROR:1  in process: Open base file", "ERROR code mean: Can't open base file",
                     ""}));
  }
  // A name as it stands on disk needs no search: it is opened.
  RunResult asOnDisk = run(e2e::VettrixPath(), {"bases/04_1999.KVB"});
  EXPECT_EQ(asOnDisk.exitCode, 0) << asOnDisk.output;
  EXPECT_EQ(AfterBanner(asOnDisk), Checked("BASES/04_1999.KVB", 1, 1, 0, 0));
  // msh finds no base file there, with its code as ever.
  RunResult renamer = run(e2e::MshPath(), {"bases"});
  EXPECT_EQ(renamer.exitCode, 2) << renamer.output;
}

TEST_F(Vettrix, TheLastConfigOptionCounts) {
  std::filesystem::create_directories(dir_ / "one");
  std::filesystem::create_directories(dir_ / "two");
  WriteFile(dir_ / "one.ini", "BASEPATH one\r\n");
  WriteFile(dir_ / "two.ini", "BASEPATH two\r\n");
  WriteFile(dir_ / "one/04_1999.kvb", Crlf({Session04}));
  WriteFile(dir_ / "two/05_1999.kvb", Crlf({Session04}));
  struct Case {
    Lines args;
    std::string shownName;
  } cases[] = {
      {{"/A", "-c:one.ini"}, "ONE\\04_1999.KVB"},
      {{"-C:one.ini", "/a"}, "ONE\\04_1999.KVB"},
      {{"-C:one.ini", "/A", "-c:two.ini"}, "TWO\\05_1999.KVB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownName);
    RunResult run = Run(c.args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(AfterBanner(run), Checked(c.shownName, 1, 1, 0, 0));
  }
}

// ---- choosing the base files ---------------------------------------------------------------

TEST_F(Vettrix, AllSwitchChecksEveryOrdinaryKvbFileInNameOrder) {
  Base("04_1999.kvb", {Session04, Clean, Clean});
  Base("03_1999.kvb", {Session04, Clean});
  Base("05_1999.KVB", {Session04});
  Base("notes.txt", {"x"});
  Base(".hidden.kvb", {"x"});
  std::filesystem::create_directory(dir_ / "bases/dir.kvb");

  RunResult run = Run({"/a"});

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(AfterBanner(run), Concat(Concat(Checked("BASES\\03_1999.KVB", 2, 1, 1, 0),
                                            Checked("BASES\\04_1999.KVB", 3, 1, 2, 0)),
                                     Checked("BASES\\05_1999.KVB", 1, 1, 0, 0)));
  EXPECT_FALSE(e2e::Exists(dir_ / "vettrix.log"));
}

TEST_F(Vettrix, AllSwitchOnAnEmptyBaseDirectoryEndsAfterTheBanner) {
  RunResult run = Run({"/A"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(AfterBanner(run), Lines{});
}

TEST_F(Vettrix, NamedBaseFileIsCheckedAsTyped) {
  Base("04_1999.kvb", {Session10, "XYZ file.zip \"d\" 0 2:345/6 2:345/6.7 1"});
  struct Case {
    std::string typed;
    std::string shownName;
  } cases[] = {
      {"bases/04_1999.kvb", "BASES/04_1999.KVB"},
      {"Bases\\04_1999.KVB", "BASES\\04_1999.KVB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    RunResult run = Run({c.typed});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(AfterBanner(run), Checked(c.shownName, 2, 1, 1, 1));
    EXPECT_EQ(
        CheckLog(),
        Log(c.typed, {{"Invalid File Size", 2, "0", "XYZ file.zip \"d\" 0 2:345/6 2:345/6.7 1"}}));
  }
}

TEST_F(Vettrix, NamedBaseFileThatIsNotThereChecksNothing) {
  RunResult run = Run({"bases/01_2000.kvb"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(AfterBanner(run), Lines{});
}

TEST_F(Vettrix, SwitchPrecedence) {
  const std::string thisMonth = ThisMonth();
  Base(thisMonth + ".kvb", {Session04});
  Base("04_1999.kvb", {Session04, Clean});
  WriteFile(dir_ / "bases/lastmon", "4 1999\r\n");
  const Lines checkedApril = Checked("BASES\\04_1999.KVB", 2, 1, 1, 0);
  const Lines checkedThisMonth = Checked("BASES\\" + thisMonth + ".KVB", 1, 1, 0, 0);
  // /A goes through the names in byte order.
  const Lines checkedAll = thisMonth < "04_1999" ? Concat(checkedThisMonth, checkedApril)
                                                 : Concat(checkedApril, checkedThisMonth);
  struct Case {
    Lines args;
    Lines screen;
  } cases[] = {
      {{"/M"}, checkedThisMonth},
      {{"/M", "/L"}, checkedThisMonth},
      {{"bases/04_1999.kvb", "/m"}, checkedThisMonth},
      {{"/l"}, checkedApril},
      {{"/L", "/A"}, checkedAll},
      {{"/C"}, {}},  // the switch is also the base file name, which names nothing here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    RunResult run = Run(c.args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(AfterBanner(run), c.screen);
  }
}

TEST_F(Vettrix, CurrentMonthByTheMaskOnAFixedDate) {
  if (!e2e::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
  WriteFile(dir_ / "kvra.ini", "BASEPATH bases\r\nBASEMASK mmm_yyyy\r\n");
  Base("Dec_2024.kvb", {Session04});
  RunResult run = Run({"/M"}, {}, "2024-12-21 10:00:00");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(AfterBanner(run), Checked("BASES\\DEC_2024.KVB", 1, 1, 0, 0));
}

TEST_F(Vettrix, LastMonthFileNamesTheMonth) {
  const std::string thisMonth = ThisMonth();
  Base("04_1999.kvb", {Session04});
  Base("1999_04.kvb", {Session04, Clean});
  Base(thisMonth + ".kvb", {Session04, Clean, Clean});
  struct Case {
    std::string mask;
    std::string lastmon;
    Lines screen;
  } cases[] = {
      {"", "4 1999\r\n", Checked("BASES\\04_1999.KVB", 1, 1, 0, 0)},
      {"", "4 1999", Checked("BASES\\04_1999.KVB", 1, 1, 0, 0)},
      {"YYYY_MM", "4 1999\r\n", Checked("BASES\\1999_04.KVB", 2, 1, 1, 0)},
      {"", " 4 1999\r\n", Checked("BASES\\" + thisMonth + ".KVB", 3, 1, 2, 0)},
      {"", "", Checked("BASES\\" + thisMonth + ".KVB", 3, 1, 2, 0)},
      {"", "x 1999\r\n", {}},  // no valid date: "BASES\  _    .kvb", which is not there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask + " " + c.lastmon);
    WriteFile(dir_ / "kvra.ini",
              "BASEPATH bases\r\n" + (c.mask.empty() ? "" : "BASEMASK " + c.mask + "\r\n"));
    WriteFile(dir_ / "bases/lastmon", c.lastmon);
    RunResult run = Run({"/L"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(AfterBanner(run), c.screen);
  }
}

// Months of two digits, on a fixed date in another month, so that the month in which the run
// started would show.
TEST_F(Vettrix, LastMonthFileNamesOctoberToDecember) {
  if (!e2e::FakeTimeAvailable()) GTEST_SKIP() << "faketime is not installed";
  Base("10_2026.kvb", {Session10});
  Base("12_2025.kvb", {Session10, Clean});
  Base("03_2026.kvb", {Session10, Clean, Clean});
  Base("05_2026.kvb", {Session10, Clean, Clean, Clean});
  const Lines started = Checked("BASES\\05_2026.KVB", 4, 1, 3, 0);
  struct Case {
    std::string lastmon;
    Lines screen;
  } cases[] = {
      {"10 2026\r\n", Checked("BASES\\10_2026.KVB", 1, 1, 0, 0)},
      {"12 2025\r\n", Checked("BASES\\12_2025.KVB", 2, 1, 1, 0)},
      {"03 2026", Checked("BASES\\03_2026.KVB", 3, 1, 2, 0)},
      {"3 2026\r\n", Checked("BASES\\03_2026.KVB", 3, 1, 2, 0)},
      {"\xEF\xBB\xBF"
       "12 2025\r\n",
       Checked("BASES\\12_2025.KVB", 2, 1, 1, 0)},
      {"\xEF\xBB\xBF"
       "3 2026\r\n",
       Checked("BASES\\03_2026.KVB", 3, 1, 2, 0)},
      // Every other line selects the month in which the run started, as ever.
      {"", started},
      {"12 20255\r\n", started},
      {"1o 2026\r\n", started},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastmon);
    WriteFile(dir_ / "bases/lastmon", c.lastmon);
    RunResult run = Run({"/L"}, {}, "2026-05-14 10:00:00");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(AfterBanner(run), c.screen);
  }
}

TEST_F(Vettrix, AByteOrderMarkBeforeTheConfigurationIsPassedOver) {
  std::filesystem::create_directory(dir_ / "other");
  WriteFile(dir_ / "other/04_1999.kvb", Crlf({Session04, Clean}));
  Base("04_1999.kvb", {Session04});
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    std::string config;
    Lines screen;
  } cases[] = {
      {bom + "BASEPATH other\r\n", Checked("OTHER\\04_1999.KVB", 2, 1, 1, 0)},
      {bom + "BASEMASK mm_yyyy\r\nBASEPATH other\r\n", Checked("OTHER\\04_1999.KVB", 2, 1, 1, 0)},
      {bom + ";BASEPATH other\r\nBASEPATH bases\r\n", Checked("BASES\\04_1999.KVB", 1, 1, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    WriteFile(dir_ / "kvra.ini", c.config);
    RunResult run = Run({"/A"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(AfterBanner(run), c.screen);
  }
}

TEST_F(Vettrix, MissingLastMonthFileEndsWith16) {
  RunResult run = Run({"/L"});
  EXPECT_EQ(run.exitCode, 16);
  EXPECT_EQ(ScreenLines(run.output),
            (Lines{"RUXA report: Cannot open file  BASES\\lastmon : File Not Found", "",
                   "ERROR:16  in process: ", "ERROR code mean: Can't open lasmonth file", ""}));
}

TEST_F(Vettrix, BaseFileThatCannotBeOpenedEndsWith1) {
  Base("04_1999.kvb", {Session04});
  struct Case {
    std::string config;
    Lines args;
    std::string shownName;
    std::string openFailure;
  } cases[] = {
      // The search fails on a missing directory: the pattern itself is opened.
      {"BASEPATH nowhere\r\n", {"/A"}, "NOWHERE\\*.KVB", "NOWHERE\\*.kvb : Not Such Directory"},
      // A pattern typed as the base file is not expanded.
      {"BASEPATH bases\r\n", {"bases/*.kvb"}, "BASES/*.KVB", "bases/*.kvb : File Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownName);
    WriteFile(dir_ / "kvra.ini", c.config);
    RunResult run = Run(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(AfterBanner(run), (Lines{"", "Checking base : " + c.shownName, "",
                                       "RUXA report: Cannot open file  " + c.openFailure, "",
                                       "ERROR:1  in process: Open base file",
                                       "ERROR code mean: Can't open base file", ""}));
  }
}

// ---- the run over a base file --------------------------------------------------------------

TEST_F(Vettrix, TotalsLineOffATerminalIsWrittenOnceWithTheFinalCounts) {
  Base("04_1999.kvb", {Session04, "", "  \t ", "; comment", Clean});

  RunResult run = Run({"/A"});

  EXPECT_EQ(run.exitCode, 0);
  const std::string header = "\nChecking base : BASES\\04_1999.KVB\n\n";
  const std::size_t at = run.output.find(header);
  ASSERT_NE(at, std::string::npos) << run.output;
  std::string expected = "\r" + Totals(5, 1, 1, 0) + "\n\nBase check complete.\n";
  EXPECT_EQ(run.output.substr(at + header.size()), expected);
}

TEST_F(Vettrix, LineNumbersCountEveryLineAndLongLinesAreCut) {
  const std::string longLine = "XYZ f \"d\" 0 2:345/6 2:345/6 " + std::string(300, 'x');
  WriteFile(dir_ / "bases/04_1999.kvb", "; comment\r\n" + Session04 + "\r\n\r\n \r\n" + longLine +
                                            "\r\n" + "XYZ g \"d\" 1 2:345/6 1/2\n" +
                                            "XYZ h \"d\" 1 2:345/6 3/4");

  RunResult run = Run({"/A"});

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(AfterBanner(run), Checked("BASES\\04_1999.KVB", 7, 1, 3, 3));
  EXPECT_EQ(CheckLog(), Log("BASES\\04_1999.kvb",
                            {{"Invalid File Size", 5, "0", longLine.substr(0, 255)},
                             {"Invalid From Address", 6, "1/2", "XYZ g \"d\" 1 2:345/6 1/2"},
                             {"Invalid From Address", 7, "3/4", "XYZ h \"d\" 1 2:345/6 3/4"}}));
}

// ---- each check, with its message, field and line number ------------------------------------

TEST_F(Vettrix, EveryCheckLogsItsMessageFieldAndLine) {
  struct Case {
    Lines lines;
    Lines extraArgs;
    std::vector<Entry> entries;
  } cases[] = {
      {{"------", Clean}, {}, {{" Date and/or Time not present", 1, {}, "------"}}},
      {{"------ 31-02-1999 10:15:00 XX10"},
       {},
       {{" Date not valid ", 1, "31-02-1999", "------ 31-02-1999 10:15:00 XX10"},
        {"Current date less than previous", 1, {}, "------ 31-02-1999 10:15:00 XX10"}}},
      {{"------ 20-04-1999 24:00:00 XX10"},
       {},
       {{" Time not valid ", 1, "24:00:00", "------ 20-04-1999 24:00:00 XX10"}}},
      {{"------ 20-04-1999 23:60:60 XX10", "------ 20-04-1999 10:00:00 XX10",
        "------ 19-04-1999 10:00:00 XX10", "------ 1-1-1999 10:00:00"},
       {},
       {{"Current date less than previous", 3, {}, "------ 19-04-1999 10:00:00 XX10"}}},
      {{Session04, "XYZ abcdefghi.zip \"d\" 1 2:345/6 2:345/6",
        "XYZ abcdefgh.zip \"d\" 1 1:2/3 1:2/3"},
       {},
       {{"Wrong FileName or not DOS FileName used", 2, "ABCDEFGHI.ZIP",
         "XYZ abcdefghi.zip \"d\" 1 2:345/6 2:345/6"}}},
      {{Session04, "XYZ f \"" + std::string(151, 'd') + "\" 1 2:345/6 2:345/6",
        "XYZ f \"" + std::string(150, 'd') + "\" 1 2:345/6 2:345/6"},
       {},
       {{"Too long Description", 2, "\"" + std::string(151, 'd') + "\"",
         "XYZ f \"" + std::string(151, 'd') + "\" 1 2:345/6 2:345/6"}}},
      {{Session04, "xyz f \"\" 1 2:345/6 2:345/6"},
       {},
       {{"Null Description", 2, "\"\"", "xyz f \"\" 1 2:345/6 2:345/6"}}},
      {{Session04, "XYZ f \"\" 0 2:345/6 2:345/6"},
       {"/F"},
       {{"Invalid File Size", 2, "0", "XYZ f \"\" 0 2:345/6 2:345/6"}}},
      {{Session04, "XYZ f d 0 1:2/3 1:2/3", "XYZ f d -3 1:2/3 1:2/3", "XYZ f d 12k 1:2/3 1:2/3",
        "XYZ f d -1 1:2/3 1:2/3", "XYZ f d -2 1:2/3 1:2/3", "XYZ f d $400 1:2/3 1:2/3"},
       {},
       {{"Invalid File Size", 2, "0", "XYZ f d 0 1:2/3 1:2/3"},
        {"Invalid File Size", 3, "-3", "XYZ f d -3 1:2/3 1:2/3"},
        {"Invalid File Size", 4, "12K", "XYZ f d 12k 1:2/3 1:2/3"}}},
      {{Session04, "XYZ f d 1 2:345 2:345/6.", "XYZ f d 1 2:345/6.7.8 2::345/6"},
       {},
       {{"Invalid Origin Address", 2, "2:345", "XYZ f d 1 2:345 2:345/6."},
        {"Invalid From Address", 3, "2::345/6", "XYZ f d 1 2:345/6.7.8 2::345/6"}}},
      {{Session10, "XYZ f d 1 1:2/3 1:2/3", "XYZ f d 1 1:2/3 1:2/3 0a1b2c3d",
        "XYZ f d 1 1:2/3 1:2/3 0a1b2c3d4", "XYZ f d 1 1:2/3 1:2/3 xyz"},
       {},
       {{"No CRC", 2, "", "XYZ f d 1 1:2/3 1:2/3"},
        {"Invalid CRC", 4, "0A1B2C3D4", "XYZ f d 1 1:2/3 1:2/3 0a1b2c3d4"},
        {"Invalid CRC", 5, "XYZ", "XYZ f d 1 1:2/3 1:2/3 xyz"}}},
      {{Session10, "XYZ f d 1 1:2/3 1:2/3 1 -$d", "XYZ f d 1 1:2/3 1:2/3 1 $D"},
       {},
       {{"Invalid Dupe sign", 3, "$D", "XYZ f d 1 1:2/3 1:2/3 1 $D"}}},
      {{Session10, "XYZ f d 1 1:2/3 1:2/3", "XYZ f d 1 1:2/3 1:2/3 1 bad",
        "XYZ f d 1 1:2/3 1:2/3 xyz bad"},
       {"/c"},
       {{"Invalid CRC", 4, "XYZ", "XYZ f d 1 1:2/3 1:2/3 xyz bad"}}},
      {{"XYZ f d 1 1:2/3 1:2/3 xyz bad", Session04, "XYZ f d 1 1:2/3 1:2/3 xyz bad",
        "------ 20-04-1999 10:15:00", "XYZ f d 1 1:2/3 1:2/3 xyz bad",
        "------ 20-04-1999 10:15:00 XX-1", "XYZ f d 1 1:2/3 1:2/3"},
       {},
       {{"No CRC", 7, "", "XYZ f d 1 1:2/3 1:2/3"}}},
      {{Session10, "XYZ file.zip"},
       {},
       {{"Invalid File Size", 2, "", "XYZ file.zip"},
        {"Invalid Origin Address", 2, "", "XYZ file.zip"},
        {"Invalid From Address", 2, "", "XYZ file.zip"},
        {"No CRC", 2, "", "XYZ file.zip"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    std::filesystem::remove(dir_ / "vettrix.log");
    Base("04_1999.kvb", c.lines);
    Lines args = {"/A"};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    RunResult run = Run(args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(CheckLog(), Log("BASES\\04_1999.kvb", c.entries));
    const Lines screen = AfterBanner(run);
    ASSERT_EQ(screen.size(), 6u);
    EXPECT_NE(screen[3].find(" Errors : " + std::to_string(c.entries.size()) + " "),
              std::string::npos)
        << screen[3];
  }
}

TEST_F(Vettrix, OneLogForTheRunAndNoneTouchedByACleanRun) {
  WriteFile(dir_ / "vettrix.log", "an earlier run\r\n");
  Base("03_1999.kvb", {"------ 20-04-1999 10:15:00 XX10", "XYZ f d 0 1:2/3 1:2/3 1"});
  Base("04_1999.kvb",
       {"XYZ g d 1 1:2/3 1:2/3", "------ 01-01-1999 10:00:00 XX04", "XYZ h d 0 1:2/3 1:2/3 1"});

  RunResult run = Run({"/A"});

  EXPECT_EQ(run.exitCode, 0);
  // The writer version of the first file's session still holds at the top of the second;
  // the session date of the second is not compared with the first file's.
  const std::string expected =
      Log("BASES\\03_1999.kvb", {{"Invalid File Size", 2, "0", "XYZ f d 0 1:2/3 1:2/3 1"}}) +
      Log("BASES\\04_1999.kvb", {{"No CRC", 1, "", "XYZ g d 1 1:2/3 1:2/3"},
                                 {"Invalid File Size", 3, "0", "XYZ h d 0 1:2/3 1:2/3 1"}});
  EXPECT_EQ(CheckLog(), expected);
  EXPECT_EQ(AfterBanner(run), Concat(Checked("BASES\\03_1999.KVB", 2, 1, 1, 1),
                                     Checked("BASES\\04_1999.KVB", 3, 1, 2, 2)));

  Base("03_1999.kvb", {Session04, Clean});
  Base("04_1999.kvb", {Session04, Clean});
  RunResult clean = Run({"/A"});
  EXPECT_EQ(clean.exitCode, 0);
  EXPECT_EQ(CheckLog(), expected);
}

TEST_F(Vettrix, ARunKilledPartWayHasWrittenEachEntryItFoundWholeAndInOrder) {
  SKIP_ON_WINDOWS("the kill reaches wine's loader, not the Windows program");
  const std::string noCrc = "XYZ f.zip \"d\" 1 1:2/3 1:2/3";
  Lines lines = {Session10};
  for (int i = 0; i < 300000; ++i) lines.push_back(noCrc);
  Base("04_1999.kvb", lines);

  e2e::Started started(e2e::VettrixPath(), {"/A"}, {.workingDirectory = dir_.path()});
  const std::filesystem::path log = dir_ / "vettrix.log";
  for (int waited = 0; waited < 10000; ++waited) {
    std::error_code error;
    if (std::filesystem::file_size(log, error) > 100000 && !error) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(started.pid(), SIGKILL);
  EXPECT_EQ(started.Wait().exitCode, 137);

  // Nothing held back, nothing cut: the entries of lines 2, 3, ... up to the kill, each whole.
  const std::string written = CheckLog();
  std::string expected;
  int line = 2;
  while (expected.size() < written.size())
    expected += Log("BASES\\04_1999.kvb", {{"No CRC", line++, "", noCrc}});
  // The one write of the entry under way may stop short where it crosses a page of the file:
  // the kernel looks for a fatal signal between the pages it copies. Only there may the last
  // entry be cut.
  if (expected.size() > written.size() && written.size() % 4096 == 0) {
    expected.resize(written.size());
  }
  EXPECT_EQ(written, expected);
  EXPECT_GT(written.size(), 100000u) << "the run was killed before it had written much";
  EXPECT_LT(line, 300002) << "the run was not killed part-way";
}

TEST_F(Vettrix, CheckLogThatCannotBeOpenedEndsWith1AtTheBaseFileLine) {
  std::filesystem::create_directory(dir_ / "vettrix.log");
  Base("04_1999.kvb", {Session04, Clean, "XYZ f d 0 1:2/3 1:2/3"});

  RunResult run = Run({"/A"});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(AfterBanner(run),
            (Lines{"", "Checking base : BASES\\04_1999.KVB", "", Totals(3, 1, 1, 0),
                   "ERROR:1  in file BASES\\04_1999.KVB  in line 3",
                   "ERROR code mean: Can't open file \"vettrix.log\"", ""}));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "vettrix.log"));
}

// ---- the info screen -----------------------------------------------------------------------

TEST_F(Vettrix, InfoScreenForTheExactKeywordOnly) {
  RunResult shown = Run({"@info"}, "x");
  EXPECT_EQ(shown.exitCode, 0);
  const Lines screen = ScreenLines(shown.output);
  ASSERT_GE(screen.size(), 20u) << shown.output;
  std::string rule;
  for (int i = 0; i < 78; ++i) rule += "\u2500";
  EXPECT_EQ(screen[0], "");
  EXPECT_EQ(screen[1], rule);
  EXPECT_EQ(screen[2], " Kavoria  ver: 2.10.DPMI");
  EXPECT_EQ(screen[3], "");
  EXPECT_EQ(screen[4], " Last change:                   20-Apr-1999");
  EXPECT_EQ(screen[5].substr(0, 32), " Build date:                    ");
  EXPECT_EQ(screen[5].size(), 43u) << screen[5];
  EXPECT_EQ(screen[6].substr(0, 32), " Development kit:               ");
  EXPECT_EQ(screen[7], " Module type:                   DOS DMPI .exe file");
  // The program's file as it is named: on Windows with its ".exe".
  EXPECT_EQ(screen[8], e2e::OnWindows() ? " Master executable file:        vettrix.exe"
                                        : " Master executable file:        vettrix");
  EXPECT_EQ(screen[9], " Operating system:              DOS 5.0 or later");
  EXPECT_EQ(screen[10], "");
  EXPECT_EQ(screen[11].rfind(NoticeStart, 0), 0u) << screen[11];
  EXPECT_EQ(screen[13], "");
  EXPECT_EQ(screen[15], rule);
  EXPECT_EQ(screen[16], "");
  EXPECT_EQ(screen[17], "Press any key...");
  EXPECT_EQ(screen[18], Banner);
  // "@info" is then the base file name, which names nothing here.
  EXPECT_EQ(screen.size(), 20u);

  for (const char* word : {"@INFO", "@Info"}) {
    RunResult hidden = Run({word});
    EXPECT_EQ(hidden.exitCode, 0);
    EXPECT_EQ(ScreenLines(hidden.output).size(), 2u) << hidden.output;
  }
}

TEST_F(Vettrix, InfoScreenWaitsForAKeyAndNamesTheProgramFile) {
  // Windows runs a program by a name ending in ".exe" only.
  const std::string longName =
      dir_ / (e2e::OnWindows() ? "vettrix-checker-build.exe" : "vettrix-checker-build");
  std::filesystem::create_symlink(e2e::VettrixPath(), longName);
  Base("04_1999.kvb", {Session04});
  // No key at all: the end of the input counts as one.
  RunResult run = RunProgram(longName, {"/A", "@info"});
  EXPECT_EQ(run.exitCode, 0);
  const Lines screen = ScreenLines(run.output);
  ASSERT_GE(screen.size(), 18u);
  EXPECT_EQ(screen[8], " Master executable file:        vettrix-checke");
  EXPECT_EQ(screen[17], "Press any key...");
  EXPECT_EQ(Lines(screen.begin() + 20, screen.end()), Checked("BASES\\04_1999.KVB", 1, 1, 0, 0));
}

}  // namespace
