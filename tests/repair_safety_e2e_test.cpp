// The repair (/F) against what a sysop's machine does while it runs: twins that differ only in
// case, the informer appending, signals, kills at every step, a line longer than memory, and
// bases owned by another user. At every moment the base's own name holds the whole original
// or the whole repair.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::Exists;
using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;

const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
const std::string NullLine = "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7\r\n";
const std::string RepairedNullLine = "XYZ file.zip \"No Desc\" 1024 2:345/6 2:345/6.7\r\n";
const std::string OtherLine = "XYZ other.zip \"Other\" 1 2:345/6 2:345/6\r\n";
const std::string LateRecord = "XYZ late.zip \"Came late\" 1 2:345/6 2:345/6\r\n";

struct Bases {
  TempDir dir;
  Bases() {
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir / "bases");
  }
  std::string Base(const std::string& name = "04_1999.kvb") const {
    return dir / ("bases/" + name);
  }
  // stopAt has the form step:ACTION, as in copy-written:KILL, and is obeyed by the test build.
  // Left empty, it selects the ordinary program.
  e2e::RunResult Run(const std::vector<std::string>& args, const std::string& stopAt = {}) {
    e2e::RunOptions options{.workingDirectory = dir.path()};
    if (!stopAt.empty()) options.environment.push_back("KV_STOP_AT=" + stopAt);
    return e2e::Run(stopAt.empty() ? e2e::VettrixPath() : e2e::VettrixWithStopsPath(), args,
                    options);
  }
  std::vector<std::string> Listing() const { return e2e::ListDirectory(dir / "bases"); }
  // The hidden copies that a repair cut short left.
  std::vector<std::string> Copies() const {
    std::vector<std::string> copies;
    for (const std::string& name : Listing()) {
      // The name of a copy is the base's name after a dot, then .vettrix- and a part that varies,
      // so the start alone is compared.
      if (name.rfind(".04_1999.kvb.vettrix-", 0) == 0) copies.push_back(name);
    }
    return copies;
  }
};

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x {};
  struct stat y {};
  // An inode number is unique within one device only, so both are compared. A missing file makes
  // the answer false.
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_ino == y.st_ino &&
         x.st_dev == y.st_dev;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(RepairSafety, CaseTwinsAreBothKept) {
  const std::string upper = Session + NullLine;
  const std::string lower = Session + OtherLine;
  {
    // A name typed on the command line is the one file it names.
    Bases bases;
    WriteFile(bases.Base("04_1999.KVB"), upper);
    WriteFile(bases.Base("04_1999.kvb"), lower);
    // The backup name is 04_1999.kvx for either spelling, so the twins share it. Here a single
    // file is named, and its exact spelling decides between them.
    auto run = bases.Run({"bases/04_1999.KVB", "/F"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile(bases.Base("04_1999.KVB")), Session + RepairedNullLine);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), upper);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvb")), lower);
    EXPECT_EQ(e2e::ScreenLines(run.output).size(), 8u) << run.output;  // one file checked
  }
  {
    // Under /A the second twin finds its temporary name taken by the first one's.
    Bases bases;
    WriteFile(bases.Base("04_1999.KVB"), upper);
    WriteFile(bases.Base("04_1999.kvb"), lower);
    auto run = bases.Run({"/A", "/F"});
    // The upper-case twin is repaired first and takes 04_1999.kvx for its backup. Going on with
    // the second would overwrite that backup, the last copy of the first one's original content,
    // so the run ends with 5.
    EXPECT_EQ(run.exitCode, 5) << run.output;
    EXPECT_EQ(ReadFile(bases.Base("04_1999.KVB")), Session + RepairedNullLine);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), upper);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvb")), lower);
    EXPECT_EQ(bases.Listing(),
              (std::vector<std::string>{"04_1999.KVB", "04_1999.kvb", "04_1999.kvx"}));
    const std::vector<std::string> screen = e2e::ScreenLines(run.output);
    ASSERT_GE(screen.size(), 3u);
    EXPECT_EQ(screen[screen.size() - 3], "Runtime error 5 renaming BASES\\04_1999.kvb");
    EXPECT_EQ(screen[screen.size() - 2], "Base file BASES\\04_1999.kvb was left as it was.");
    EXPECT_EQ(screen.back(),
              "BASES\\04_1999.kvx holds the base file as it was before an earlier repair: move "
              "it away or delete it, then run the repair again.");
  }
}

TEST(RepairSafety, ABaseAppendedToDuringTheRepairIsLeftAsTheInformerLeftIt) {
  for (const char* step : {"backup-flushed", "copy-written"}) {
    SCOPED_TRACE(step);
    Bases bases;
    WriteFile(bases.Base(), Session + NullLine);
    // The record lands after the repair has begun but before the copy has the base's name.
    // Replacing the base then would drop it from the base, so the repair gives up.
    auto run = bases.Run({"/A", "/F"}, std::string(step) + ":APPEND");
    EXPECT_EQ(run.exitCode, 33) << run.output;
    EXPECT_EQ(e2e::ScreenLines(run.output).back(),
              "Base file BASES\\04_1999.kvb changed during the repair and was left as it is");
    EXPECT_EQ(ReadFile(bases.Base()), Session + NullLine + LateRecord);
    EXPECT_EQ(bases.Listing(), std::vector<std::string>{"04_1999.kvb"});
  }
}

TEST(RepairSafety, AnEndingSignalLeavesTheOriginalOrTheWholeRepairAndNoCopy) {
  const std::string original = Session + NullLine + OtherLine;
  const std::string repaired = Session + RepairedNullLine + OtherLine;
  const struct {
    const char* step;
    // Says which content a signal at this step must leave. From copy-written on, the repair is
    // finished before the program ends; before that it is undone.
    bool replaced;
  } steps[] = {{"backup-made", false},
               {"backup-flushed", false},
               {"copy-written", true},
               {"replaced", true}};
  const struct {
    const char* name;
    int number;
  } signals[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"QUIT", SIGQUIT}};
  for (const auto& step : steps) {
    for (const auto& signal : signals) {
      SCOPED_TRACE(std::string(step.step) + " " + signal.name);
      Bases bases;
      WriteFile(bases.Base(), original);
      auto run = bases.Run({"/A", "/F"}, std::string(step.step) + ":" + signal.name);
      // The exit code follows the shell's custom of 128 plus the signal: 130 for INT, 143 for
      // TERM, 129 for HUP and 131 for QUIT.
      EXPECT_EQ(run.exitCode, 128 + signal.number) << run.output;
      EXPECT_EQ(run.errors, "");
      if (step.replaced) {
        EXPECT_EQ(ReadFile(bases.Base()), repaired);
        EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), original);
        EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
      } else {
        EXPECT_EQ(ReadFile(bases.Base()), original);
        // A .kvx exists at these steps, as the test with KILL shows, so its absence here proves
        // that the program removed it.
        EXPECT_EQ(bases.Listing(), std::vector<std::string>{"04_1999.kvb"});
      }
    }
  }
}

TEST(RepairSafety, WhatAKillLeavesIsNamedByTheNextCheckAndClearedByTheNextRepair) {
  const std::string original = Session + NullLine;
  const std::string repaired = Session + RepairedNullLine;
  for (const char* step : {"backup-made", "backup-flushed", "copy-written"}) {
    SCOPED_TRACE(step);
    Bases bases;
    WriteFile(bases.Base(), original);
    auto killed = bases.Run({"/A", "/F"}, std::string(step) + ":KILL");
    // SIGKILL can't be caught, so nothing is cleaned up and the directory shows the state at the
    // step itself.
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL);
    EXPECT_EQ(ReadFile(bases.Base()), original);
    // Until the replace, the .kvx is a second hard link to the base, not a copy. Being the same
    // file sets such a leftover apart from a real backup, which is a different file from the base.
    EXPECT_TRUE(SameFile(bases.Base(), bases.Base("04_1999.kvx")));
    const std::vector<std::string> copies = bases.Copies();
    ASSERT_EQ(copies.size(), 1u);

    // A check names both and changes nothing; neither is taken for a base.
    auto check = bases.Run({"/A"});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    std::vector<std::string> screen = e2e::ScreenLines(check.output);
    ASSERT_GE(screen.size(), 8u) << check.output;
    EXPECT_EQ(screen[3], "Checking base : BASES\\04_1999.KVB");
    EXPECT_EQ(screen[5], "BASES\\" + copies[0] +
                             ", an unfinished repaired copy, left by an interrupted repair "
                             "(vettrix /F removes it)");
    EXPECT_EQ(screen[6],
              "BASES\\04_1999.kvx, a second name of the base file itself, left by an "
              "interrupted repair (vettrix /F removes it)");
    // The exact number of rows shows that nothing else was reported and that no leftover was
    // checked as a base.
    EXPECT_EQ(screen.size(), 10u) << check.output;
    EXPECT_EQ(bases.Copies(), copies);
    EXPECT_TRUE(SameFile(bases.Base(), bases.Base("04_1999.kvx")));

    // The next repair clears them away and repairs.
    auto repair = bases.Run({"/A", "/F"});
    EXPECT_EQ(repair.exitCode, 0) << repair.output;
    screen = e2e::ScreenLines(repair.output);
    EXPECT_EQ(screen[5], "Removed BASES\\" + copies[0] +
                             ", an unfinished repaired copy, left by an interrupted repair");
    EXPECT_EQ(screen[6],
              "Removed BASES\\04_1999.kvx, a second name of the base file itself, left by an "
              "interrupted repair");
    EXPECT_EQ(ReadFile(bases.Base()), repaired);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), original);
    EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
  }
  {
    // Killed once the copy has the base's name: the repair is whole, and the next one stops at
    // its backup, saying what to do.
    Bases bases;
    WriteFile(bases.Base(), original);
    // After the replace the base's name leads to the new file and the .kvx alone to the old one.
    // It is no longer a second name but the only original, so the next repair must stop instead of
    // clearing it.
    ASSERT_EQ(bases.Run({"/A", "/F"}, "replaced:KILL").exitCode, 128 + SIGKILL);
    EXPECT_EQ(ReadFile(bases.Base()), repaired);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), original);
    EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
    auto again = bases.Run({"/A", "/F"});
    EXPECT_EQ(again.exitCode, 5) << again.output;
    EXPECT_TRUE(Contains(again.output, "move it away or delete it")) << again.output;
    EXPECT_EQ(ReadFile(bases.Base()), repaired);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), original);
  }
}

TEST(RepairSafety, MemoryThatRunsOutEndsTheRunAs203WithTheBaseAsItWas) {
  Bases bases;
  WriteFile(bases.Base(), Session + NullLine);
  // Memory runs out when the copy is written and the backup name exists, so the error path has
  // both to undo.
  auto run = bases.Run({"/A", "/F"}, "copy-written:NOMEM");
  EXPECT_EQ(run.exitCode, 203) << run.output;
  EXPECT_EQ(run.errors, "");
  const std::vector<std::string> screen = e2e::ScreenLines(run.output);
  ASSERT_GE(screen.size(), 2u);
  EXPECT_EQ(screen[screen.size() - 2], "Runtime error 203");
  EXPECT_EQ(screen.back(), "Base file BASES\\04_1999.kvb was left as it was.");
  EXPECT_EQ(ReadFile(bases.Base()), Session + NullLine);
  EXPECT_EQ(bases.Listing(), std::vector<std::string>{"04_1999.kvb"});
}

TEST(RepairSafety, TheRepairKeepsTheOwnerGroupAndModeOfTheBase) {
  SKIP_ON_WINDOWS(
      "a file's owner, group and mode are POSIX's; the Windows copy takes the base's "
      "access rules and attributes");
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  Bases bases;
  WriteFile(bases.Base(), Session + NullLine);
  // Any user other than the one running the test will do: the copy is made by root, and would
  // belong to root if the owner were not set.
  ASSERT_EQ(chown(bases.Base().c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(bases.Base().c_str(), 0600), 0);
  auto run = bases.Run({"/A", "/F"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  struct stat status {};
  ASSERT_EQ(stat(bases.Base().c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(bases.Base()), Session + RepairedNullLine);
}

TEST(RepairSafety, ABaseOfAnotherUserIsRefusedBeforeAnythingChanges) {
  SKIP_ON_WINDOWS("the repair is run as another POSIX user with setpriv");
  if (geteuid() != 0) GTEST_SKIP() << "the test runs the repair as another user, which needs root";
  if (!Exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv (util-linux) is not installed";
  Bases bases;
  WriteFile(bases.Base(), Session + NullLine);
  // These modes let the other user enter the directory, read the base and create files beside it.
  // What remains impossible is giving a file to the base's owner, so the refusal tested is that
  // one.
  ASSERT_EQ(chmod(bases.dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(bases.Base().c_str(), 0644), 0);
  ASSERT_EQ(chmod((bases.dir / "bases").c_str(), 0777), 0);
  auto run =
      e2e::Run("/usr/bin/setpriv",
               {"--reuid=65534", "--regid=65534", "--clear-groups", e2e::VettrixPath(), "/A", "/F"},
               {.workingDirectory = bases.dir.path()});
  EXPECT_EQ(run.exitCode, 5) << run.output;
  const std::vector<std::string> screen = e2e::ScreenLines(run.output);
  ASSERT_GE(screen.size(), 2u);
  EXPECT_EQ(screen[screen.size() - 2],
            "Can't give the repaired copy of BASES\\04_1999.kvb the owner and group of the base "
            "file");
  EXPECT_EQ(screen.back(), "Base file BASES\\04_1999.kvb was left as it was.");
  EXPECT_EQ(ReadFile(bases.Base()), Session + NullLine);
  EXPECT_EQ(bases.Listing(), std::vector<std::string>{"04_1999.kvb"});
}

TEST(RepairSafety, ALineLongerThanMemoryIsRepairedInConstantMemory) {
  Bases bases;
  // 268 MB in one line without a line end, the empty quotes near its end.
  constexpr std::size_t kChunk = 1 << 20;
  // One block of 1,048,576 bytes is written 268 times, so the test itself doesn't hold the line in
  // memory.
  const std::string chunk(kChunk, 'x');
  {
    std::ofstream out(bases.Base(), std::ios::binary);
    out << "XYZ ";
    for (int i = 0; i < 268; ++i) out.write(chunk.data(), kChunk);
    out << " \"\" 1 2:345/6 2:345/6";
    ASSERT_TRUE(out.good());
  }
  const std::uintmax_t size = std::filesystem::file_size(bases.Base());
  auto run = bases.Run({"/A", "/F"});
  EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
  // Replacing "" by "No Desc" adds the 7 characters between the quotes, and the missing line end
  // is supplied with 2 more.
  EXPECT_EQ(std::filesystem::file_size(bases.Base()), size + 7 + 2);  // "No Desc", CR LF
  EXPECT_EQ(std::filesystem::file_size(bases.Base("04_1999.kvx")), size);
  {
    std::ifstream in(bases.Base(), std::ios::binary);
    // The new file is 9 bytes longer, so from size - 22 there are 31 bytes to its end, just the
    // length of the expected tail. The read asks for 40 and stops at the end of the file; gcount
    // gives the 31 that came.
    in.seekg(static_cast<std::streamoff>(size) - 22);
    std::string tail(40, '\0');
    in.read(tail.data(), 40);
    tail.resize(static_cast<std::size_t>(in.gcount()));
    EXPECT_EQ(tail, "x \"No Desc\" 1 2:345/6 2:345/6\r\n");
  }
  std::cout << "peak memory of the repair: " << run.maxResidentKiB << " KiB\n";
#if !defined(__SANITIZE_ADDRESS__)
  // 16 MiB against a line of 268 MiB: holding even a tenth of the line would fail. The limit is
  // left out under AddressSanitizer, whose own memory is counted too.
  EXPECT_LT(run.maxResidentKiB, 16 * 1024) << "peak memory in KiB";
#endif
}

// The builds with sanitizers run several times slower: fewer moments keep them short.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kKillMoments = 8;
constexpr int kSignalMoments = 4;
#else
constexpr int kKillMoments = 30;
constexpr int kSignalMoments = 12;
#endif

// Sleeps for seconds (a fraction).
void SleepFor(double seconds) {
  // Splits the time into whole seconds and nanoseconds: 1.5 gives 1 and 500,000,000. The
  // nanoseconds must stay below one second, or nanosleep refuses the call.
  timespec wait{
      static_cast<time_t>(seconds),
      static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
  // A signal can end nanosleep early; it then writes the time left into wait, and the loop sleeps
  // that out.
  while (nanosleep(&wait, &wait) != 0) {
  }
}

// A base of many lines, a fifth of them with empty descriptions.
std::string LargeBase(int lines) {
  std::string base = Session;
  // The session header is the first line, so the loop starts at 1 and the total comes to the
  // number asked for. With 200,000, every fifth from 5 to 199,995 has empty quotes: 39,999 records
  // to repair.
  for (int i = 1; i < lines; ++i) base += (i % 5 == 0) ? NullLine : OtherLine;
  return base;
}

std::string Repaired(std::string base) {
  // at stays on the new text, which holds no two quotes in a row, so the search moves on and ends.
  // Replacing each pair agrees with the program's rule of one per line because no line here has
  // two.
  for (std::size_t at = 0; (at = base.find("\"\"", at)) != std::string::npos;) {
    base.replace(at, 2, "\"No Desc\"");
  }
  return base;
}

TEST(RepairSafety, KilledAtAnyMomentTheRepairIsWholeOrNotBegunAndTheNextOneFinishesIt) {
  SKIP_ON_WINDOWS("SIGKILL reaches wine's loader, not the Windows program");
  const std::string original = LargeBase(200'000);
  const std::string repaired = Repaired(original);
  // The time includes writing the base and reading it back, so it is somewhat longer than the
  // repair and the late moments may find the program already done.
  const auto measure = std::chrono::steady_clock::now();
  {
    Bases bases;
    WriteFile(bases.Base(), original);
    ASSERT_EQ(bases.Run({"/A", "/F"}).exitCode, 0);
    ASSERT_EQ(ReadFile(bases.Base()), repaired);
  }
  const double whole =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - measure).count();
  int complete = 0;
  int notBegun = 0;
  for (int moment = 0; moment < kKillMoments; ++moment) {
    SCOPED_TRACE("killed after " + std::to_string(moment) + "/" + std::to_string(kKillMoments) +
                 " of a run");
    Bases bases;
    WriteFile(bases.Base(), original);
    e2e::Started started(e2e::VettrixPath(), {"/A", "/F"}, {.workingDirectory = bases.dir.path()});
    // Waits to the middle of its slot: for a run of 3 s and 30 moments, 0.05 s at first and 2.95 s
    // at last.
    SleepFor(whole * (moment + 0.5) / kKillMoments);
    kill(started.pid(), SIGKILL);
    started.Wait();

    const std::string base = ReadFile(bases.Base());
    if (base == repaired) {
      ++complete;
      // Once the base is repaired, the backup is the sole holder of the original, so it must be
      // complete at this very moment.
      EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), original);
    } else {
      ++notBegun;
      ASSERT_EQ(base, original);
    }
    auto next = bases.Run({"/A", "/F"});
    // A finished repair stops the next run at its backup with 5. After an earlier kill the
    // leftovers are cleared and the repair is done, giving 0. Both ways lead to the same two
    // files.
    EXPECT_EQ(next.exitCode, base == repaired ? 5 : 0) << next.output;
    EXPECT_EQ(ReadFile(bases.Base()), repaired);
    EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), original);
    EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
  }
  std::cout << "killed " << notBegun << " times before the replace and " << complete
            << " times after it, over a run of " << whole << " s\n";
}

TEST(RepairSafety, EndingSignalsAtAnyMomentLeaveTheOriginalOrTheWholeRepair) {
  SKIP_ON_WINDOWS(
      "POSIX signals reach wine's loader, not the Windows program, whose ending "
      "events are the console's (tested by the host's tests)");
  const std::string original = LargeBase(200'000);
  const std::string repaired = Repaired(original);
  const auto measure = std::chrono::steady_clock::now();
  {
    Bases bases;
    WriteFile(bases.Base(), original);
    ASSERT_EQ(bases.Run({"/A", "/F"}).exitCode, 0);
  }
  const double whole =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - measure).count();
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int moment = 0; moment < kSignalMoments; ++moment) {
    // The four signals take turns: 12 moments send each three times, 4 moments once.
    const int signal = signals[moment % 4];
    SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(moment) + "/" +
                 std::to_string(kSignalMoments) + " of a run");
    Bases bases;
    WriteFile(bases.Base(), original);
    e2e::Started started(e2e::VettrixPath(), {"/A", "/F"}, {.workingDirectory = bases.dir.path()});
    SleepFor(whole * (moment + 0.5) / kSignalMoments);
    kill(started.pid(), signal);
    const e2e::RunResult run = started.Wait();
    // The signal may come when the work is already done; a run that finished first ends with 0.
    EXPECT_TRUE(run.exitCode == 128 + signal || run.exitCode == 0) << run.exitCode;
    const std::string base = ReadFile(bases.Base());
    if (base == repaired) {
      EXPECT_EQ(ReadFile(bases.Base("04_1999.kvx")), original);
      // Unlike SIGKILL, these signals let the program clean up, so no hidden copy may be left,
      // whichever content the base has.
      EXPECT_EQ(bases.Listing(), (std::vector<std::string>{"04_1999.kvb", "04_1999.kvx"}));
    } else {
      ASSERT_EQ(base, original);
      EXPECT_EQ(bases.Listing(), std::vector<std::string>{"04_1999.kvb"});
    }
  }
}

}  // namespace
