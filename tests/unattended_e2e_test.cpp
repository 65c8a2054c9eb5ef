// Runs that nobody watches, as cron or a systemd timer starts them: --quiet prints only what
// needs a look, and --wait lets a run that meets an overlapping one wait for it instead of
// ending with 32.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/pseudo_terminal_test_support.h"
#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::ScreenLines;
using e2e::TempDir;
using e2e::WriteFile;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

const std::string VettrixBanner = "Vettrix for Kavoria ver. 2.10.DPMI";
const std::string MshBanner = "Maskshift for Kavoria ver. 2.10.DPMI";
const std::string Session = "------ 20-04-1999 10:15:00 XX10";
const std::string Clean = "XYZ file.zip \"Nice file\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D";
const std::string NoSize = "XYZ file.zip \"Nice file\" 0 2:345/6 2:345/6.7 0A1B2C3D -$D";
const std::string NoSizeNoAddress = "XYZ file.zip \"Nice file\" 0 2:345 2:345/6.7 0A1B2C3D -$D";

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

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool HaveScript() { return std::system("command -v script >/dev/null 2>&1") == 0; }

// The output without its first lines, the banner's.
std::string WithoutLines(const std::string& output, int lines) {
  std::size_t at = 0;
  for (int i = 0; i < lines && at != std::string::npos; ++i) {
    at = output.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? std::string() : output.substr(at);
}

// A Kavoria directory: kvra.ini naming "bases".
class Kavoria : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir_ / "bases");
  }
  void Base(const std::string& name, const Lines& lines) {
    WriteFile(dir_ / ("bases/" + name), Crlf(lines));
  }
  RunResult Vettrix(const Lines& args) {
    return e2e::Run(e2e::VettrixPath(), args, {.workingDirectory = dir_.path()});
  }
  RunResult Msh(const Lines& args) {
    return e2e::Run(e2e::MshPath(), args, {.workingDirectory = dir_.path()});
  }
  // The program on a pseudo-terminal of its own: what the terminal was sent, as script gives it.
  RunResult OnTerminal(const std::string& program, const Lines& args) {
    std::string command = ShellQuote(program);
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    return e2e::Run("script", {"-qfec", command, "/dev/null"}, {.workingDirectory = dir_.path()});
  }
  TempDir dir_;
};

// ---- vettrix --quiet -------------------------------------------------------------------------

using QuietCheck = Kavoria;

TEST_F(QuietCheck, ARunWithNothingToReportPrintsNothingAndLeavesTheLogAlone) {
  Base("03_1999.kvb", {Session, Clean});
  Base("04_1999.kvb", {Session, Clean, Clean});
  WriteFile(dir_ / "vettrix.log", "an earlier run's faults\r\n");
  const Lines cases[] = {
      {"/A", "--quiet"},
      {"--quiet", "/A", "--strict"},
      {"bases/04_1999.kvb", "--quiet"},
      {"bases/05_1999.kvb", "--quiet"},  // not there: nothing checked, nothing to say
  };
  for (const Lines& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult run = Vettrix(args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ReadFile(dir_ / "vettrix.log"), "an earlier run's faults\r\n");
  }
}

TEST_F(QuietCheck, AFaultyRunShowsOnlyItsFaultyBasesThenOneLineOnItsFaults) {
  Base("01_1999.kvb", {Session, Clean});
  Base("02_1999.kvb", {Session, Clean, NoSize});
  Base("03_1999.kvb", {Session, Clean});
  Base("04_1999.kvb", {Session, NoSizeNoAddress});
  const std::string faultyBases =
      "\nChecking base : BASES\\02_1999.KVB\n\n\r" + Totals(3, 1, 2, 1) + "\n" +
      "\nChecking base : BASES\\04_1999.KVB\n\n\r" + Totals(2, 1, 1, 2) + "\n";
  const struct {
    Lines args;
    int exitCode;
    std::string shown;
  } cases[] = {
      {{"/A", "--quiet"}, 0, faultyBases + "\n3 faults in 2 of 4 base files; see vettrix.log\n"},
      {{"/A", "--quiet", "--strict"},
       10,
       faultyBases + "\n3 faults in 2 of 4 base files; see vettrix.log\n"},
      {{"bases/02_1999.kvb", "--quiet"},
       0,
       "\nChecking base : BASES/02_1999.KVB\n\n\r" + Totals(3, 1, 2, 1) +
           "\n\n1 fault in 1 of 1 base file; see vettrix.log\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Lines plainArgs;
    for (const std::string& arg : c.args) {
      if (arg != "--quiet") plainArgs.push_back(arg);
    }
    const RunResult plain = Vettrix(plainArgs);
    const std::string plainLog = ReadFile(dir_ / "vettrix.log");

    const RunResult quiet = Vettrix(c.args);

    EXPECT_EQ(quiet.exitCode, c.exitCode);
    EXPECT_EQ(plain.exitCode, c.exitCode);
    EXPECT_EQ(quiet.output, c.shown);
    EXPECT_EQ(ReadFile(dir_ / "vettrix.log"), plainLog);
  }
}

TEST_F(QuietCheck, WhatAnInterruptedRepairLeftIsShownUnderItsBasesHeader) {
  Base("03_1999.kvb", {Session, Clean});
  Base("04_1999.kvb", {Session, Clean});
  // A repair killed just after it had kept the base under its temporary name as well.
  std::filesystem::create_hard_link(dir_ / "bases/04_1999.kvb", dir_ / "bases/04_1999.kvx");

  const RunResult run = Vettrix({"/A", "--quiet"});

  EXPECT_EQ(run.exitCode, 0);
  const Lines screen = ScreenLines(run.output);
  ASSERT_EQ(screen.size(), 5u) << run.output;
  EXPECT_EQ(screen[0], "");
  EXPECT_EQ(screen[1], "Checking base : BASES\\04_1999.KVB");
  EXPECT_EQ(screen[2], "");
  EXPECT_NE(screen[3].find("04_1999.kvx"), std::string::npos) << screen[3];
  EXPECT_EQ(screen[4], Totals(2, 1, 1, 0));  // and no closing line: nothing to see in the log
}

TEST_F(QuietCheck, EveryFailureIsShownAsARunWithoutItShowsIt) {
  Base("04_1999.kvb", {Session, Clean});
  std::filesystem::create_directory(dir_ / "empty");
  const struct {
    std::string label;
    std::string config;
    Lines args;
    int exitCode;
  } cases[] = {
      {"no configuration", "", {"/A"}, 15},
      {"a base mask with a day", "BASEMASK dd_mm_yyyy\r\n", {"/A"}, 1},
      {"no lastmon", "BASEPATH bases\r\n", {"/L"}, 16},
      {"a base file that cannot be opened", "BASEPATH bases\r\n", {"nowhere/04_1999.kvb"}, 1},
      {"no base file, under --strict", "BASEPATH empty\r\n", {"/A", "--strict"}, 11},
      {"a base directory that is not there", "BASEPATH nowhere\r\n", {"/A"}, 1},
      {"no argument: the usage", "BASEPATH bases\r\n", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(dir_ / "kvra.ini");
    if (!c.config.empty()) WriteFile(dir_ / "kvra.ini", c.config);
    Lines quietArgs = c.args;
    quietArgs.push_back("--quiet");

    const RunResult plain = Vettrix(c.args);
    const RunResult quiet = Vettrix(quietArgs);

    EXPECT_EQ(plain.exitCode, c.exitCode) << plain.output;
    EXPECT_EQ(quiet.exitCode, c.exitCode) << quiet.output;
    // The same report, without the banner that comes once the configuration has been read.
    const bool bannerShown = plain.output.starts_with(VettrixBanner);
    EXPECT_EQ(quiet.output, bannerShown ? WithoutLines(plain.output, 2) : plain.output);
    EXPECT_FALSE(quiet.output.empty());
  }
}

TEST_F(QuietCheck, OnATerminalNothingIsClearedAndNoProgressIsDrawn) {
  if (!HaveScript()) GTEST_SKIP() << "script (util-linux) is not installed";
  if (e2e::UnderEmulator()) GTEST_SKIP() << "the program is started on a terminal of the test's";
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  SKIP_ON_WINDOWS("wine draws a console of its own on a terminal");
  Base("03_1999.kvb", {Session, Clean});
  Base("04_1999.kvb", {Session, Clean, NoSize});

  const RunResult plain = OnTerminal(e2e::VettrixPath(), {"/A"});
  const RunResult quiet = OnTerminal(e2e::VettrixPath(), {"/A", "--quiet"});
  std::filesystem::remove(dir_ / "bases/04_1999.kvb");
  const RunResult clean = OnTerminal(e2e::VettrixPath(), {"/A", "--quiet"});

  EXPECT_NE(plain.output.find("\x1b[H\x1b[2J"), std::string::npos);  // what --quiet leaves out
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.output.find('\x1b'), std::string::npos) << quiet.output;
  // One drawing of the totals line, the final one.
  EXPECT_EQ(quiet.output.find("Lines :"), quiet.output.rfind("Lines :")) << quiet.output;
  EXPECT_EQ(ScreenLines(quiet.output),
            (Lines{"", "Checking base : BASES\\04_1999.KVB", "", Totals(3, 1, 2, 1), "",
                   "1 fault in 1 of 2 base files; see vettrix.log"}));
  EXPECT_EQ(clean.exitCode, 0);
  EXPECT_EQ(clean.output, "");
}

// ---- msh --quiet -----------------------------------------------------------------------------

using QuietRename = Kavoria;

TEST_F(QuietRename, ShowsOnlyFailedRenamesAndAnEndOtherThanDone) {
  // A name ending in "/" is a directory.
  const auto MakeEntry = [this](const std::string& name) {
    if (name.ends_with('/')) {
      std::filesystem::create_directory(dir_ / ("bases/" + name));
    } else {
      WriteFile(dir_ / ("bases/" + name), name);
    }
  };
  const struct {
    std::string label;
    Lines names;
    Lines args;
    int exitCode;
    std::string shown;
  } cases[] = {
      {"every rename done", {"05_2001.kvb", "06_2001.kvb"}, {"bases"}, 0, ""},
      {"a rename that fails (its target is a directory)",
       {"05_2001.KVB", "2001_05.kvb/", "06_2001.kvb"},
       {"bases"},
       0,
       "05_2001.KVB -> 2001_05.kvb Error!\n"},
      {"a dry run of the same",
       {"05_2001.KVB", "2001_05.kvb/", "06_2001.kvb"},
       {"bases", "--dry-run"},
       0,
       "05_2001.KVB -> 2001_05.kvb Error!\n"},
      {"two names to one target",
       {"05_2001.KVB", "05-2001.KVB", "06_2001.kvb"},
       {"bases"},
       5,
       "\nCan't rename file 05_2001.KVB in 2001_05.kvb. File 05-2001.KVB gets the same name.\n\n"},
      {"the same masks",
       {"05_2001.kvb"},
       {"bases", "yyyy_mm"},
       1,
       "\nOld mask and new mask can't be the same.\n\n"},
      {"nothing to rename",
       {"readme.kvb"},
       {"bases"},
       2,
       "\nNo file with mask <mm_yyyy.kvb> found in folder bases\\\n\n"},
      {"no argument: the usage",
       {},
       {},
       0,
       "Usage: \n\nmsh.exe <basepath> [oldmask newmask]\n\nExample: \n\n"
       "msh.exe c:\\t-mail\\kvra\\bases mm_yyyy yyyy_mm\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dir_ / "bases");
    std::filesystem::create_directory(dir_ / "bases");
    for (const std::string& name : c.names) MakeEntry(name);
    std::filesystem::remove(dir_ / "msh.log");
    const RunResult plain = Msh(c.args);
    const std::string plainLog = ReadFile(dir_ / "msh.log");
    std::filesystem::remove_all(dir_ / "bases");
    std::filesystem::create_directory(dir_ / "bases");
    for (const std::string& name : c.names) MakeEntry(name);
    std::filesystem::remove(dir_ / "msh.log");
    Lines quietArgs = c.args;
    quietArgs.push_back("--quiet");

    const RunResult quiet = Msh(quietArgs);

    EXPECT_EQ(plain.exitCode, c.exitCode) << plain.output;
    EXPECT_EQ(quiet.exitCode, c.exitCode) << quiet.output;
    EXPECT_EQ(quiet.output, c.shown);
    // The same log, its header's time stamp apart.
    const std::string quietLog = ReadFile(dir_ / "msh.log");
    EXPECT_EQ(WithoutLines(quietLog, 1), WithoutLines(plainLog, 1));
    EXPECT_EQ(quietLog.empty(), plainLog.empty());
  }
}

// ---- --wait ------------------------------------------------------------------------------------

// The base directory held as another run holds it, by flock on the directory itself.
class HeldDirectory {
 public:
  HeldDirectory(const std::string& directory, int operation)
      : fd_(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    held_ = fd_ >= 0 && flock(fd_, operation | LOCK_NB) == 0;
  }
  ~HeldDirectory() { Release(); }
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;
  bool Held() const { return held_; }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

// What each program shows and does against a held base directory.
struct Waiter {
  std::string label;
  std::string program;
  Lines args;
  int lockHeld;  // LOCK_EX or LOCK_SH: what the other run holds
};

std::vector<Waiter> Waiters() {
  return {
      {"a check while a repair runs", e2e::VettrixPath(), {"/A"}, LOCK_EX},
      {"a repair while a check runs", e2e::VettrixPath(), {"/A", "/F"}, LOCK_SH},
      {"a rename while a check runs", e2e::MshPath(), {"bases"}, LOCK_SH},
  };
}

class Wait : public Kavoria {
 protected:
  void SetUp() override {
    Kavoria::SetUp();
    Base("04_1999.kvb", {Session, Clean});
  }
  // The run as it goes without a held directory, each time afresh.
  RunResult Unheld(const Waiter& waiter, const Lines& args) {
    Fresh();
    RunResult run = e2e::Run(waiter.program, args, {.workingDirectory = dir_.path()});
    Fresh();
    return run;
  }
  void Fresh() {
    std::filesystem::remove_all(dir_ / "bases");
    std::filesystem::create_directory(dir_ / "bases");
    Base("04_1999.kvb", {Session, Clean});
    std::filesystem::remove(dir_ / "msh.log");
  }
};

TEST_F(Wait, ARunThatFindsTheDirectoryHeldWaitsUntilItIsFreeAndGoesOn) {
  SKIP_ON_WINDOWS(
      "the directory is held by flock here; the Windows lock, by named kernel objects, "
      "is waited for in the host's tests");
  for (const Waiter& waiter : Waiters()) {
    for (const std::string wait : {"--wait", "--wait=30"}) {
      SCOPED_TRACE(waiter.label + " " + wait);
      Lines args = waiter.args;
      args.push_back(wait);
      const RunResult unheld = Unheld(waiter, args);
      HeldDirectory held(dir_ / "bases", waiter.lockHeld);
      ASSERT_TRUE(held.Held());
      const Clock::time_point start = Clock::now();

      e2e::Started run(waiter.program, args, {.workingDirectory = dir_.path()});
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      held.Release();
      const RunResult done = run.Wait();

      EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(700));
      EXPECT_EQ(done.exitCode, 0) << done.output;
      // Off a terminal nothing tells of the wait.
      EXPECT_EQ(done.output, unheld.output);
    }
  }
}

TEST_F(Wait, ARunWhoseTimeIsOverEndsWith32AsARunThatDoesNotWait) {
  SKIP_ON_WINDOWS("the directory is held by flock here");
  for (const Waiter& waiter : Waiters()) {
    SCOPED_TRACE(waiter.label);
    HeldDirectory held(dir_ / "bases", waiter.lockHeld);
    ASSERT_TRUE(held.Held());
    const RunResult refused =
        e2e::Run(waiter.program, waiter.args, {.workingDirectory = dir_.path()});
    const std::string refusedLog = ReadFile(dir_ / "msh.log");
    std::filesystem::remove(dir_ / "msh.log");
    Lines args = waiter.args;
    args.push_back("--wait=1");
    const Clock::time_point start = Clock::now();

    const RunResult waited = e2e::Run(waiter.program, args, {.workingDirectory = dir_.path()});

    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(1));
    EXPECT_LT(took, std::chrono::seconds(4));
    EXPECT_EQ(refused.exitCode, 32);
    EXPECT_EQ(waited.exitCode, 32);
    EXPECT_EQ(waited.output, refused.output);
    EXPECT_EQ(WithoutLines(ReadFile(dir_ / "msh.log"), 1), WithoutLines(refusedLog, 1));
    EXPECT_EQ(e2e::ListDirectory(dir_ / "bases"), Lines{"04_1999.kvb"});
  }
}

TEST_F(Wait, AnEndingSignalEndsAWaitingRunAtOnce) {
  SKIP_ON_WINDOWS("the directory is held by flock here; signals are POSIX's");
  const struct {
    Waiter waiter;
    int signal;
  } cases[] = {
      {Waiters()[0], SIGTERM},
      {Waiters()[1], SIGINT},
      {Waiters()[2], SIGHUP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.waiter.label);
    HeldDirectory held(dir_ / "bases", c.waiter.lockHeld);
    ASSERT_TRUE(held.Held());
    Lines args = c.waiter.args;
    args.push_back("--wait");
    e2e::Started run(c.waiter.program, args, {.workingDirectory = dir_.path()});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Clock::time_point sent = Clock::now();
    ASSERT_EQ(kill(run.pid(), c.signal), 0);

    const RunResult ended = run.Wait();

    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(1));
    EXPECT_EQ(ended.exitCode, 128 + c.signal) << ended.output;
    EXPECT_EQ(e2e::ListDirectory(dir_ / "bases"), Lines{"04_1999.kvb"});
  }
}

TEST_F(Wait, OnATerminalOneLineSaysWhatTheRunWaitsFor) {
  if (!HaveScript()) GTEST_SKIP() << "script (util-linux) is not installed";
  if (e2e::UnderEmulator()) GTEST_SKIP() << "the program is started on a terminal of the test's";
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  SKIP_ON_WINDOWS("the directory is held by flock here");
  const struct {
    std::string program;
    Lines args;
    Lines screen;  // after the banner
  } cases[] = {
      {e2e::VettrixPath(),
       {"/A", "--wait=1"},
       {"Base directory BASES\\ is in use by another run; waiting up to 1 second",
        "Base directory BASES\\ is in use by another run"}},
      {e2e::MshPath(),
       {"bases", "--wait=2"},
       {"Base directory bases\\ is in use by another run; waiting up to 2 seconds", "",
        "Base directory bases\\ is in use by another run", ""}},
      {e2e::VettrixPath(),
       {"/A", "--wait=1", "--quiet"},
       {"Base directory BASES\\ is in use by another run"}},
      {e2e::MshPath(),
       {"bases", "--wait=1", "--quiet"},
       {"", "Base directory bases\\ is in use by another run", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    HeldDirectory held(dir_ / "bases", LOCK_EX);
    ASSERT_TRUE(held.Held());

    const RunResult run = OnTerminal(c.program, c.args);

    EXPECT_EQ(run.exitCode, 32);
    Lines screen = ScreenLines(run.output);
    const bool quiet = c.args.back() == "--quiet";
    if (!quiet) {
      ASSERT_GE(screen.size(), 2u) << run.output;
      screen.erase(screen.begin(), screen.begin() + 2);  // the banner and its second line
    }
    EXPECT_EQ(screen, c.screen) << run.output;
  }
}

TEST_F(Wait, OnlyAWholeNumberOfSecondsAfterAnEqualsSignIsAValue) {
  const struct {
    std::string program;
    std::string name;
    Lines args;
    std::string option;
  } refusals[] = {
      {e2e::VettrixPath(), "vettrix", {"/A", "--wait=1.5"}, "--wait=1.5"},
      {e2e::VettrixPath(), "vettrix", {"--wait=", "/A"}, "--wait="},
      {e2e::MshPath(), "msh", {"bases", "--wait=-3"}, "--wait=-3"},
      {e2e::MshPath(), "msh", {"bases", "--wait=10s"}, "--wait=10s"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.option);
    const RunResult run = e2e::Run(c.program, c.args, {.workingDirectory = dir_.path()});
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(run.output, c.name + ": " + c.option +
                              ": the value must be a whole number of seconds; see " + c.name +
                              " --help\n");
    EXPECT_FALSE(e2e::Exists(dir_ / "msh.log"));
  }
  // A word after --wait is an argument of its own: here msh's base path.
  const RunResult apart = Msh({"--wait", "5"});
  EXPECT_EQ(apart.exitCode, 2) << apart.output;
  EXPECT_EQ(ScreenLines(apart.output),
            (Lines{MshBanner, "", "", "No file with mask <mm_yyyy.kvb> found in folder 5\\", ""}));
}

}  // namespace
