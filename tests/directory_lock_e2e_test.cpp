// Two runs of one base directory at once: a run that changes it (vettrix /F, msh) and any other
// run never meet. The first run is caught while it holds its lock and stopped there, so that
// the second one meets it for certain; then the first goes on to its end.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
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
const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
// A sound line whose size has a leading zero: the check's quick look leaves that shape to the
// split, so that a check of the base takes long enough to be seen holding its lock (0.12 s for
// 600,000 such lines, against 0.04 s for lines that the quick look passes).
const std::string CleanLine = "XYZ file.zip \"Nice file\" 01024 2:345/6 2:345/6.7 0A1B2C3D -$D\r\n";
const std::string NullLine = "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D\r\n";

enum class Program { Vettrix, Msh };

struct Invocation {
  Program program;
  Lines args;
};

std::string PathOf(Program program) {
  return program == Program::Vettrix ? e2e::VettrixPath() : e2e::MshPath();
}

// A working directory with kvra.ini naming "bases".
struct Workplace {
  TempDir dir;
  Workplace() {
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir / "bases");
  }
  e2e::RunOptions Options() const { return {.workingDirectory = dir.path()}; }
  RunResult Run(const Invocation& run) const {
    return e2e::Run(PathOf(run.program), run.args, Options());
  }
  // The base directory's entries with their sizes.
  std::map<std::string, std::uintmax_t> Entries() const {
    std::map<std::string, std::uintmax_t> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "bases")) {
      entries[entry.path().filename().string()] = entry.file_size();
    }
    return entries;
  }
  // Bases that keep a run busy long enough to be caught holding its lock: for vettrix one
  // large base (with empty descriptions to repair under /F; clean, so that there is no fault to
  // log, otherwise), for msh thousands of names to rename.
  void MakeWork(const Invocation& holder) const {
    if (holder.program == Program::Vettrix) {
      const bool repair = holder.args.back() == "/F";
      const std::string& line = repair ? NullLine : CleanLine;
      std::string base = Session;
      base.reserve(Session.size() + 600'000 * line.size());
      for (int i = 0; i < 600'000; ++i) base += line;
      WriteFile(dir / "bases/04_1999.kvb", base);
      return;
    }
    char name[32];
    for (int year = 1800; year < 2050; ++year) {
      for (int month = 1; month <= 12; ++month) {
        std::snprintf(name, sizeof name, "bases/%02d_%04d.kvb", month, year);
        WriteFile(dir / name, Session);
      }
    }
  }
};

// What a second run shows when the first holds the directory.
Lines RefusedScreen(const Invocation& run) {
  if (run.program == Program::Msh) {
    return {MshBanner, "", "", "Base directory bases\\ is in use by another run", ""};
  }
  // The directory as the run names it: BASEPATH, or that of the file named.
  const std::string directory = run.args[0] == "/A" ? "BASES\\" : "bases/";
  return {VettrixBanner, "", "Base directory " + directory + " is in use by another run"};
}

TEST(DirectoryLock, ARunThatChangesTheBaseDirectoryMeetsNoOtherRun) {
  SKIP_ON_WINDOWS(
      "the lock is seen in /proc/locks as flock's; the Windows lock is held by named "
      "kernel objects, tested by the host's tests");
  if (!e2e::FileLocksListed()) GTEST_SKIP() << "/proc/locks is not there to see a run's lock";
  const Invocation repair{Program::Vettrix, {"/A", "/F"}};
  const Invocation check{Program::Vettrix, {"/A"}};
  const Invocation rename{Program::Msh, {"bases"}};
  const Invocation repairOne{Program::Vettrix, {"bases/04_1999.kvb", "/F"}};
  const Invocation checkOne{Program::Vettrix, {"bases/04_1999.kvb"}};
  const Invocation dryRun{Program::Msh, {"bases", "--dry-run"}};
  const struct {
    const char* what;
    Invocation first;
    Invocation second;
    int secondExitCode;
  } cases[] = {
      {"msh while /F repairs", repair, rename, 32},
      {"/F while msh renames", rename, repair, 32},
      {"a check while /F repairs", repair, check, 32},
      {"/F while a check runs", check, repair, 32},
      {"msh while a check runs", check, rename, 32},
      {"a check while msh renames", rename, check, 32},
      {"msh while msh renames", rename, rename, 32},
      {"two checks at once", check, check, 0},
      {"/F of a named file while msh renames", rename, repairOne, 32},
      {"a check of a named file while /F repairs", repair, checkOne, 32},
      {"a check of a named file beside another check", check, checkOne, 0},
      {"a dry run while /F repairs", repair, dryRun, 32},
      {"a dry run while msh renames", rename, dryRun, 32},
      {"a dry run beside a check", check, dryRun, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workplace place;
    place.MakeWork(c.first);
    e2e::Started first(PathOf(c.first.program), c.first.args, place.Options());
    ASSERT_TRUE(e2e::WaitForDirectoryLock(first.pid(), place.dir / "bases", 20'000))
        << "the first run ended before it was seen holding its lock";
    ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
    // The signal is sent, not yet taken: wait until the run stands still, so that nothing it
    // writes moves on under the snapshot below.
    int status = 0;
    ASSERT_EQ(waitpid(first.pid(), &status, WUNTRACED), first.pid());
    ASSERT_TRUE(WIFSTOPPED(status));
    const auto before = place.Entries();
    const std::string logBefore = ReadFile(place.dir / "msh.log");

    RunResult second = place.Run(c.second);

    EXPECT_EQ(second.exitCode, c.secondExitCode) << second.output;
    if (c.secondExitCode == 32) {
      Lines screen = ScreenLines(second.output);
      if (c.second.program == Program::Vettrix && screen.size() > 1) {
        screen.erase(screen.begin() + 1);  // the maker's notice
        screen.insert(screen.begin() + 1, "");
      }
      EXPECT_EQ(screen, RefusedScreen(c.second));
      EXPECT_EQ(place.Entries(), before);  // nothing renamed, moved aside or created
      const bool dry = c.second.args.back() == "--dry-run";
      if (dry) {
        EXPECT_EQ(ReadFile(place.dir / "msh.log"), logBefore);  // a dry run writes no log
      } else if (c.second.program == Program::Msh) {
        const std::string log = ReadFile(place.dir / "msh.log");
        ASSERT_EQ(log.rfind(logBefore, 0), 0u);
        EXPECT_NE(log.find("\r\nBase directory bases\\ is in use by another run\r\n\r\n",
                           logBefore.size()),
                  std::string::npos)
            << log;
      }
    } else {
      EXPECT_NE(second.output.find(c.second.program == Program::Msh ? "\nDone.\n"
                                                                    : "Base check complete."),
                std::string::npos)
          << second.output;
    }

    ASSERT_EQ(kill(first.pid(), SIGCONT), 0);
    RunResult firstEnd = first.Wait();
    EXPECT_EQ(firstEnd.exitCode, 0) << firstEnd.output;
  }
}

TEST(DirectoryLock, AMissingBaseDirectoryKeepsItsResults) {
  Workplace place;
  WriteFile(place.dir / "kvra.ini", "BASEPATH nowhere\r\n");
  const struct {
    Invocation run;
    int exitCode;
    std::string line;
  } cases[] = {
      {{Program::Vettrix, {"/A"}}, 1, "ERROR code mean: Can't open base file"},
      {{Program::Vettrix, {"/A", "/F"}}, 1, "ERROR code mean: Can't open base file"},
      {{Program::Vettrix, {"nowhere/04_1999.kvb", "/F"}},
       1,
       "ERROR code mean: Can't open base file"},
      {{Program::Msh, {"nowhere"}}, 2, "No file with mask <mm_yyyy.kvb> found in folder nowhere\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line + " " + c.run.args[0]);
    RunResult run = place.Run(c.run);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    const Lines screen = ScreenLines(run.output);
    EXPECT_NE(std::find(screen.begin(), screen.end(), c.line), screen.end()) << run.output;
  }
}

}  // namespace
