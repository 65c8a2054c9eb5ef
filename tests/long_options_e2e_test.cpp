// The long options of both programs, run as a sysop or a cron job runs them: what they print,
// their exit codes, and that a dry run leaves every byte where it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::ScreenLines;
using e2e::TempDir;
using e2e::WriteFile;
using Lines = std::vector<std::string>;

const std::string VettrixBanner = "Vettrix for Kavoria ver. 2.10.DPMI";
const std::string MshBanner = "Maskshift for Kavoria ver. 2.10.DPMI";
const std::string Session = "------ 20-04-1999 10:15:00 XX10";
const std::string Clean = "XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";
const std::string NoSize = "XYZ file.zip \"Nice file\" 0 2:345/6 2:345/6.7 0A1B2C3D -$D";

std::string Crlf(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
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

RunResult RunIn(const std::string& program, const TempDir& dir, const Lines& args) {
  return e2e::Run(program, args, {.workingDirectory = dir.path()});
}

// Everything under root: each path with its kind, mode and contents.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    std::string state = std::to_string(info.st_mode) + " ";
    if (entry.is_regular_file()) state += ReadFile(entry.path().string());
    all[std::filesystem::relative(entry.path(), root).string()] = state;
  }
  return all;
}

// ---- --help, --version and the unknown ones, before anything else ---------------------------

// What --help shows, whole.
const std::string VettrixHelp =
    "\n"
    "Usage:  vettrix basefile| /A | /M | /L [/C] [/F] [-C:config]\n"
    "\n"
    "        basefile  - specify file for check\n"
    "        /A        - check all base files\n"
    "        /M        - check base file for current mounth\n"
    "        /L        - get file for check from lastmon file\n"
    "        /C        - don't notify no crc as error\n"
    "        /F        - fix null description error\n"
    "        -C:config - specify main kvra config file (default ~kvra.ini~)\n"
    "\n"
    "Long options, anywhere on the command line:\n"
    "        --help           - show this text\n"
    "        --version        - show the version and the tools it was built with\n"
    "        --strict         - exit code 10 on faults, 11 when no base file is found\n"
    "        --quiet          - show only bases with faults or leftovers, and errors\n"
    "        --wait[=SECONDS] - wait for another run to free the base directory\n"
    "        --files          - check the recorded files in their file areas\n"
    "        --areas[=FILE]   - the FidoNet configuration (default: $FIDOCONFIG)\n"
    "        --unattended     - with /F: leave unchanged bases, replace held .kvx\n";
// The build that reads archives (not Windows') lists --describe as well.
const std::string VettrixHelpWithArchives =
    VettrixHelp +
    "        --describe       - with /F: descriptions from the archives' FILE_ID.DIZ\n";
const std::string MshHelp =
    "Usage: \n"
    "\n"
    "msh.exe <basepath> [oldmask newmask]\n"
    "\n"
    "Example: \n"
    "\n"
    "msh.exe c:\\t-mail\\kvra\\bases mm_yyyy yyyy_mm\n"
    "\n"
    "Long options, anywhere on the command line:\n"
    "        --help           - show this text\n"
    "        --version        - show the version and the tools it was built with\n"
    "        --dry-run        - check and show the renames; change nothing\n"
    "        --strict         - exit code 10 if a rename failed\n"
    "        --quiet          - show only failed renames and failures\n"
    "        --wait[=SECONDS] - wait for another run to free the base directory\n";

TEST(LongOptions, HelpAndVersionPrintBeforeAnythingElseOfTheRun) {
  const std::string vettrix = e2e::VettrixPath();
  const std::string msh = e2e::MshPath();
  const struct {
    std::string program;
    Lines args;
    std::string shown;  // empty: the version's two lines, checked below
  } cases[] = {
      {vettrix, {"--help"}, VettrixHelp},
      {vettrix, {"/A", "--help", "/F"}, VettrixHelp},
      {vettrix, {"--quiet", "--help", "--wait=5"}, VettrixHelp},
      {vettrix, {"--version"}, ""},
      {vettrix, {"--strict", "--version", "/M"}, ""},
      {msh, {"--help"}, MshHelp},
      {msh, {"bases", "--help"}, MshHelp},
      {msh, {"--version"}, ""},
      {msh, {"--dry-run", "bases", "--version"}, ""},
      // Where users of other tools look for help, alone on the command line.
      {vettrix, {"-h"}, VettrixHelp},
      {vettrix, {"-?"}, VettrixHelp},
      {vettrix, {"/?"}, VettrixHelp},
      {msh, {"-h"}, MshHelp},
      {msh, {"-?"}, MshHelp},
      {msh, {"/?"}, MshHelp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.args.front());
    // No configuration and no base directory: a run that went past the long options would end
    // with 15 (vettrix) or 2 and a new msh.log (msh).
    TempDir dir;

    const RunResult run = RunIn(c.program, dir, c.args);

    EXPECT_EQ(run.exitCode, 0) << run.output;
    if (c.shown.empty()) {
      const Lines screen = ScreenLines(run.output);
      ASSERT_EQ(screen.size(), 2u) << run.output;
      EXPECT_EQ(screen.front(), (c.program == vettrix ? "vettrix 2.10" : "msh 2.10"));
    } else {
      // No window clear, no banner: the text alone.
      const bool vettrixHelp = c.shown == VettrixHelp && !e2e::OnWindows();
      EXPECT_EQ(run.output, vettrixHelp ? VettrixHelpWithArchives : c.shown);
    }
    EXPECT_EQ(run.errors, "");
    EXPECT_TRUE(e2e::ListDirectory(dir.path()).empty());
  }
}

TEST(LongOptions, AHelpWordBesideAnotherArgumentKeepsItsMeaning) {
  TempDir dir;
  WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
  std::filesystem::create_directory(dir / "bases");
  WriteFile(dir / "bases/04_1999.kvb", Crlf({Session, NoSize}));
  // A base file of that name is named by its path, or beside another argument.
  WriteFile(dir / "-h", Crlf({Session, Clean}));

  const RunResult all = RunIn(e2e::VettrixPath(), dir, {"/A"});
  const RunResult helpWordAndAll = RunIn(e2e::VettrixPath(), dir, {"-h", "/A"});
  const RunResult named = RunIn(e2e::VettrixPath(), dir, {"-h", "/C"});
  const RunResult afterEnd = RunIn(e2e::VettrixPath(), dir, {"--", "-h"});
  const RunResult basePath = RunIn(e2e::MshPath(), dir, {"-?", "mm_yyyy"});

  EXPECT_EQ(helpWordAndAll.exitCode, 0);
  EXPECT_EQ(helpWordAndAll.output, all.output);
  for (const RunResult* run : {&named, &afterEnd}) {
    EXPECT_EQ(run->exitCode, 0) << run->output;
    const Lines screen = ScreenLines(run->output);
    ASSERT_GE(screen.size(), 4u) << run->output;
    EXPECT_EQ(screen[3], "Checking base : -H");
    EXPECT_EQ(screen.back(), "Base check complete.");
  }
  EXPECT_EQ(basePath.exitCode, 2) << basePath.output;
  EXPECT_EQ(ScreenLines(basePath.output),
            (Lines{MshBanner, "", "", "No file with mask <mm_yyyy.kvb> found in folder -?\\", ""}));
  EXPECT_TRUE(e2e::Exists(dir / "msh.log"));
}

TEST(LongOptions, TheVersionsBuildLineIsTheInfoScreens) {
  TempDir dir;
  const RunResult version = RunIn(e2e::VettrixPath(), dir, {"--version"});
  const RunResult info =
      e2e::Run(e2e::VettrixPath(), {"@info"}, {.workingDirectory = dir.path(), .input = "x"});
  const Lines lines = ScreenLines(version.output);
  ASSERT_EQ(lines.size(), 2u);
  const Lines box = ScreenLines(info.output);
  EXPECT_NE(std::find(box.begin(), box.end(), " Development kit:               " + lines[1]),
            box.end())
      << info.output;
  EXPECT_EQ(ScreenLines(RunIn(e2e::MshPath(), dir, {"--version"}).output)[1], lines[1]);
}

TEST(LongOptions, AnUnknownLongOptionIsRefusedWithOneLineAndCode64) {
  const struct {
    std::string program;
    std::string name;
    Lines args;
    std::string line;
  } cases[] = {
      {e2e::VettrixPath(),
       "vettrix",
       {"--bogus"},
       "vettrix: unknown option --bogus; see vettrix --help"},
      {e2e::VettrixPath(),
       "vettrix",
       {"/A", "--help", "--Strict"},
       "vettrix: unknown option --Strict; see vettrix --help"},
      {e2e::VettrixPath(),
       "vettrix",
       {"--dry-run", "/A"},
       "vettrix: unknown option --dry-run; see vettrix --help"},
      {e2e::MshPath(),
       "msh",
       {"bases", "--Strict"},
       "msh: unknown option --Strict; see msh --help"},
      {e2e::MshPath(),
       "msh",
       {"--dry-run=yes", "bases"},
       "msh: unknown option --dry-run=yes; see msh --help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;

    const RunResult run = RunIn(c.program, dir, c.args);

    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(run.output, c.line + "\n");
    EXPECT_TRUE(e2e::ListDirectory(dir.path()).empty());
  }
}

// ---- vettrix --strict ------------------------------------------------------------------------

class Strict : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir_ / "bases");
  }
  RunResult Vettrix(const Lines& args) { return RunIn(e2e::VettrixPath(), dir_, args); }
  void Base(const std::string& name, const Lines& lines) {
    WriteFile(dir_ / ("bases/" + name), Crlf(lines));
  }
  TempDir dir_;
};

TEST_F(Strict, TellsAFaultyRunAndARunWithoutBasesFromACleanOne) {
  const struct {
    std::string label;
    std::vector<std::pair<std::string, Lines>> bases;
    Lines args;
    int strictCode;
    std::string lastLine;
  } cases[] = {
      {"clean", {{"04_1999.kvb", {Session, Clean}}}, {"/A"}, 0, "Base check complete."},
      {"clean, named",
       {{"04_1999.kvb", {Session, Clean}}},
       {"bases/04_1999.kvb"},
       0,
       "Base check complete."},
      {"faulty", {{"04_1999.kvb", {Session, NoSize}}}, {"/A"}, 10, "Base check complete."},
      // The fault in the first of several files checked at once still counts.
      {"faulty among clean ones",
       {{"01_1999.kvb", {Session, NoSize}},
        {"02_1999.kvb", {Session, Clean}},
        {"03_1999.kvb", {Session, Clean}}},
       {"/A"},
       10,
       "Base check complete."},
      {"no base at all", {}, {"/A"}, 11, "No base file found: BASES\\*.kvb"},
      {"named file missing",
       {{"04_1999.kvb", {Session, NoSize}}},
       {"bases/05_1999.kvb"},
       11,
       "No base file found: bases/05_1999.kvb"},
      {"this month not written yet",
       {{"01_1999.kvb", {Session, Clean}}},
       {"/M"},
       11,
       "No base file found: BASES\\" + ThisMonth() + ".kvb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dir_ / "bases");
    std::filesystem::create_directory(dir_ / "bases");
    for (const auto& [name, lines] : c.bases) Base(name, lines);
    Lines strictArgs = c.args;
    strictArgs.insert(strictArgs.begin(), "--strict");

    const RunResult plain = Vettrix(c.args);
    const RunResult strict = Vettrix(strictArgs);

    EXPECT_EQ(plain.exitCode, 0) << plain.output;
    EXPECT_EQ(strict.exitCode, c.strictCode) << strict.output;
    const Lines plainScreen = ScreenLines(plain.output);
    const Lines strictScreen = ScreenLines(strict.output);
    ASSERT_GE(strictScreen.size(), 3u);
    EXPECT_EQ(strictScreen.front(), VettrixBanner);
    if (c.strictCode == 11) {
      // The plain run shows the banner and nothing more; the strict one adds the one line.
      EXPECT_EQ(plainScreen.size(), 2u);
      EXPECT_EQ(strictScreen.size(), 3u);
      EXPECT_EQ(strictScreen.back(), c.lastLine);
    } else {
      EXPECT_EQ(strictScreen, plainScreen);
      EXPECT_EQ(strictScreen.back(), c.lastLine);
    }
  }
}

TEST_F(Strict, LeavesEveryOtherExitCodeAsItIs) {
  const struct {
    std::string label;
    std::string config;
    Lines args;
    int exitCode;
  } cases[] = {
      {"no configuration", "", {"/A"}, 15},
      {"a base mask with a day", "BASEMASK dd_mm_yyyy\r\n", {"/A"}, 1},
      {"no lastmon", "BASEPATH bases\r\n", {"/L"}, 16},
      {"a directory on the way that is not there",
       "BASEPATH bases\r\n",
       {"nowhere/04_1999.kvb"},
       1},
      {"no argument: the usage", "BASEPATH bases\r\n", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(dir_ / "kvra.ini");
    if (!c.config.empty()) WriteFile(dir_ / "kvra.ini", c.config);
    Lines strictArgs = c.args;
    strictArgs.push_back("--strict");

    const RunResult plain = Vettrix(c.args);
    const RunResult strict = Vettrix(strictArgs);

    EXPECT_EQ(plain.exitCode, c.exitCode) << plain.output;
    EXPECT_EQ(strict.exitCode, c.exitCode) << strict.output;
    EXPECT_EQ(strict.output, plain.output);
  }
}

TEST_F(Strict, TheLongOptionDoesNotMoveTheBaseFileName) {
  Base("04_1999.kvb", {Session, NoSize});
  // A base file whose name begins with "--" is named after "--".
  WriteFile(dir_ / "--odd.kvb", Crlf({Session, Clean}));

  const RunResult named = Vettrix({"--strict", "bases/04_1999.kvb", "/C"});
  const RunResult odd = Vettrix({"--strict", "--", "--odd.kvb"});

  EXPECT_EQ(named.exitCode, 10) << named.output;
  EXPECT_EQ(ScreenLines(named.output)[3], "Checking base : BASES/04_1999.KVB");
  EXPECT_EQ(odd.exitCode, 0) << odd.output;
  EXPECT_EQ(ScreenLines(odd.output)[3], "Checking base : --ODD.KVB");
}

TEST(StrictOnTheExamples, FindsTheirFaults) {
  TempDir dir;
  std::filesystem::copy(KV_EXAMPLES_DIR, dir.path(), std::filesystem::copy_options::recursive);
  const auto before = Snapshot(dir.path());

  const RunResult run = RunIn(e2e::VettrixPath(), dir, {"/A", "--strict"});

  EXPECT_EQ(run.exitCode, 10) << run.output;
  EXPECT_EQ(ScreenLines(run.output).back(), "Base check complete.");
  EXPECT_FALSE(ReadFile(dir / "vettrix.log").empty());
  auto after = Snapshot(dir.path());
  after.erase("vettrix.log");
  EXPECT_EQ(after, before);
}

// ---- msh --dry-run ---------------------------------------------------------------------------

// A working directory with a base directory "bases" in it.
struct MshDir {
  TempDir dir;
  MshDir() { std::filesystem::create_directory(dir / "bases"); }
  void Put(const Lines& names) {
    for (const std::string& name : names) WriteFile(dir / ("bases/" + name), name + "\r\n");
  }
  RunResult Msh(const Lines& args) { return RunIn(e2e::MshPath(), dir, args); }
};

// The screen of a real run, as a dry run shows it: no " Ok".
Lines WithoutOk(Lines lines) {
  for (std::string& line : lines) {
    if (line.size() >= 3 && line.compare(line.size() - 3, 3, " Ok") == 0)
      line.resize(line.size() - 3);
  }
  return lines;
}

TEST(DryRun, ShowsTheRealRunsRenamesAndChangesNothing) {
  const struct {
    std::string label;
    Lines names;
    Lines dirs;
    Lines args;
    Lines renames;
  } cases[] = {
      {"every name renamed",
       {"05_2001.KVB", "12_1999.kvb", "notes.txt", "7_2001.kvb"},
       {},
       {"bases", "--dry-run"},
       {"05_2001.KVB -> 2001_05.kvb", "12_1999.kvb -> 1999_12.kvb"}},
      {"a target that is a directory",
       {"05_2001.KVB", "06_2001.kvb", "07_2001.kvb"},
       {"2001_07.KVB"},
       {"--dry-run", "bases", "mm_yyyy", "yyyy_mm"},
       {"05_2001.KVB -> 2001_05.kvb", "06_2001.kvb -> 2001_06.kvb",
        "07_2001.kvb -> 2001_07.kvb Error!"}},
      {"other masks",
       {"2001_05.kvb"},
       {},
       {"bases", "yyyy_mm", "--dry-run", "mm-yyyy"},
       {"2001_05.kvb -> 05-2001.kvb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MshDir dry;
    MshDir real;
    for (MshDir* d : {&dry, &real}) {
      d->Put(c.names);
      for (const std::string& name : c.dirs)
        std::filesystem::create_directory(d->dir / ("bases/" + name));
    }
    const auto before = Snapshot(dry.dir.path());
    Lines realArgs;
    std::copy_if(c.args.begin(), c.args.end(), std::back_inserter(realArgs),
                 [](const std::string& a) { return a != "--dry-run"; });

    const RunResult dryRun = dry.Msh(c.args);
    const RunResult realRun = real.Msh(realArgs);

    Lines expected = {MshBanner, "", "", "Rename files:", ""};
    expected.insert(expected.end(), c.renames.begin(), c.renames.end());
    expected.insert(expected.end(), {"", "Done.", ""});
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.output;
    EXPECT_EQ(ScreenLines(dryRun.output), expected);
    EXPECT_EQ(ScreenLines(dryRun.output), WithoutOk(ScreenLines(realRun.output)));
    EXPECT_EQ(realRun.exitCode, 0);
    EXPECT_EQ(Snapshot(dry.dir.path()), before);
    EXPECT_FALSE(e2e::Exists(dry.dir / "msh.log"));
    EXPECT_NE(Snapshot(real.dir.path()), before);
  }
}

TEST(DryRun, EndsWhereTheRealRunEndsWithTheSameMessageAndCode) {
  const struct {
    std::string label;
    Lines names;
    Lines args;
    int exitCode;
    std::string message;
  } cases[] = {
      {"same masks",
       {"05_2001.kvb"},
       {"bases", "YYYY_MM"},
       1,
       "Old mask and new mask can't be the same."},
      {"new mask too short",
       {"05_2001.kvb"},
       {"bases", "mm_yyyy", "yymm_"},
       3,
       "New mask length must between 5 and 9 chars"},
      {"old mask not valid", {"05_2001.kvb"}, {"bases", "mm_yy"}, 4, "Old mask is not valid"},
      {"new mask not valid",
       {"05_2001.kvb"},
       {"bases", "mm_yyyy", "dd_mmyy"},
       5,
       "New mask is not valid"},
      {"nothing to rename",
       {"readme.txt"},
       {"bases"},
       2,
       "No file with mask <mm_yyyy.kvb> found in folder bases\\"},
      {"a target taken",
       {"05_2001.kvb", "2001_05.KVB"},
       {"bases"},
       5,
       "Can't rename file 05_2001.kvb in 2001_05.kvb. File already exists."},
      {"two names with one target",
       {"05_2001.KVB", "05-2001.KVB", "06_2001.kvb"},
       {"bases", "mm_yyyy", "yyyy_mm"},
       5,
       "Can't rename file 05_2001.KVB in 2001_05.kvb. File 05-2001.KVB gets the same name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MshDir dry;
    MshDir real;
    dry.Put(c.names);
    real.Put(c.names);
    const auto before = Snapshot(dry.dir.path());
    Lines dryArgs = c.args;
    dryArgs.push_back("--dry-run");

    const RunResult dryRun = dry.Msh(dryArgs);
    const RunResult realRun = real.Msh(c.args);

    EXPECT_EQ(dryRun.exitCode, c.exitCode) << dryRun.output;
    EXPECT_EQ(realRun.exitCode, c.exitCode) << realRun.output;
    EXPECT_EQ(ScreenLines(dryRun.output), (Lines{MshBanner, "", "", c.message, ""}));
    EXPECT_EQ(dryRun.output, realRun.output);
    EXPECT_EQ(Snapshot(dry.dir.path()), before);
    EXPECT_TRUE(e2e::Exists(real.dir / "msh.log"));
  }
}

TEST(DryRun, ALogThatCannotBeOpenedDoesNotMatter) {
  MshDir msh;
  msh.Put({"05_2001.kvb"});
  std::filesystem::create_directory(msh.dir / "msh.log");
  const auto before = Snapshot(msh.dir.path());

  const RunResult dryRun = msh.Msh({"--dry-run", "bases"});
  const RunResult realRun = msh.Msh({"bases"});

  EXPECT_EQ(dryRun.exitCode, 0) << dryRun.output;
  EXPECT_EQ(ScreenLines(dryRun.output).back(), "");
  EXPECT_EQ(Snapshot(msh.dir.path()), before);
  EXPECT_EQ(realRun.exitCode, 12) << realRun.output;
}

// ---- msh --strict ---------------------------------------------------------------------------

// The renamer log without its header line, whose time differs from run to run.
std::string LogAfterHeader(const MshDir& msh) {
  const std::string log = ReadFile(msh.dir / "msh.log");
  const std::size_t headerEnd = log.find("\r\n");
  return headerEnd == std::string::npos ? log : log.substr(headerEnd);
}

TEST(MshStrict, TellsARunWhoseRenameFailedFromACleanOneAndChangesNothingElse) {
  const struct {
    std::string label;
    Lines names;
    Lines dirs;
    Lines args;
    int exitCode;
    int strictCode;
  } cases[] = {
      {"a target that is a directory",
       {"05_2001.kvb", "06_2001.kvb"},
       {"2001_05.kvb"},
       {"bases"},
       0,
       10},
      {"a target that is a directory, foreseen",
       {"05_2001.kvb", "06_2001.kvb"},
       {"2001_05.kvb"},
       {"bases", "--dry-run"},
       0,
       10},
      {"every rename done", {"05_2001.kvb", "06_2001.kvb"}, {}, {"bases"}, 0, 0},
      {"every rename foreseen", {"05_2001.kvb", "06_2001.kvb"}, {}, {"bases", "--dry-run"}, 0, 0},
      {"a target taken", {"05_2001.kvb", "2001_05.kvb"}, {}, {"bases"}, 5, 5},
      {"two names with one target", {"05_2001.kvb", "05-2001.kvb"}, {}, {"bases"}, 5, 5},
      {"nothing to rename", {"readme.txt"}, {}, {"bases"}, 2, 2},
      {"the same masks", {"05_2001.kvb"}, {}, {"bases", "yyyy_mm"}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MshDir plain;
    MshDir strict;
    for (MshDir* d : {&plain, &strict}) {
      d->Put(c.names);
      for (const std::string& name : c.dirs)
        std::filesystem::create_directory(d->dir / ("bases/" + name));
    }
    Lines strictArgs = c.args;
    strictArgs.insert(strictArgs.begin(), "--strict");

    const RunResult plainRun = plain.Msh(c.args);
    const RunResult strictRun = strict.Msh(strictArgs);

    EXPECT_EQ(plainRun.exitCode, c.exitCode) << plainRun.output;
    EXPECT_EQ(strictRun.exitCode, c.strictCode) << strictRun.output;
    EXPECT_EQ(strictRun.output, plainRun.output);
    // A completed run says so, whatever its exit code.
    const Lines screen = ScreenLines(strictRun.output);
    ASSERT_GE(screen.size(), 2u);
    EXPECT_EQ(screen[screen.size() - 2] == "Done.", c.exitCode == 0) << strictRun.output;
    EXPECT_EQ(Snapshot(strict.dir / "bases"), Snapshot(plain.dir / "bases"));
    const bool dry = c.args.back() == "--dry-run";
    EXPECT_EQ(e2e::Exists(strict.dir / "msh.log"), !dry);
    if (!dry) {
      EXPECT_EQ(LogAfterHeader(strict), LogAfterHeader(plain));
    }
  }
}

}  // namespace
