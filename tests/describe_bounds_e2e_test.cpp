// --describe bounds what libarchive may read of one archive: a directory that the archive's
// own header claims too large is refused before libarchive reads it, a slow reading is given
// up after a second, and a signal ends the run at once. An archive given up on leaves its line's
// empty quotes for a later run, and says so in one line. Memory that cannot be had is the
// run-time error 203 with the base as it was, never a description of its own.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::TempDir;
using e2e::WriteFile;
using Clock = std::chrono::steady_clock;

const std::string Session = "------ 20-04-1999 10:15:00 XX10\r\n";
const std::string Tail = " 1024 2:345/6 2:345/6.7 0A1B2C3D -$D\r\n";

std::string LineOf(const std::string& file, const std::string& description = "\"\"") {
  return "UTILS " + file + " " + description + Tail;
}

std::string GivenUp(const std::string& file, const std::string& why) {
  return "Archive " + file + " of area UTILS " + why +
         ": its description is left empty for a later run";
}

// A directory with the area UTILS (its files in area/, made by command there), the base
// bases/04_1999.kvb holding base, and the configuration that names them.
struct DescribeRun {
  TempDir dir;
  std::string base;
  DescribeRun(const std::string& command, std::string baseText) : base(std::move(baseText)) {
    std::filesystem::create_directory(dir / "area");
    std::filesystem::create_directory(dir / "bases");
    const std::string line = "cd '" + (dir / "area") + "' && (" + command + ") >/dev/null 2>&1";
    made = std::system(line.c_str()) == 0;
    WriteFile(dir / "fido.conf", "FileArea UTILS " + (dir / "area") + "\n");
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    WriteFile(dir / "bases/04_1999.kvb", base);
  }
  std::vector<std::string> Args(bool quiet = false) const {
    std::vector<std::string> args = {"/A", "/F", "--describe", "--areas=fido.conf"};
    if (quiet) args.push_back("--quiet");
    return args;
  }
  RunResult Run(bool quiet = false, std::vector<std::string> shellSetup = {}) const {
    return e2e::Run(e2e::VettrixPath(), Args(quiet),
                    {.workingDirectory = dir.path(), .shellSetup = std::move(shellSetup)});
  }
  std::string Base() const { return ReadFile(dir / "bases/04_1999.kvb"); }
  bool made = false;
};

bool ArchiversInstalled() {
  return std::system(
             "command -v zip >/dev/null && command -v bsdtar >/dev/null && "
             "command -v python3 >/dev/null") == 0;
}

#define SKIP_WITHOUT_ARCHIVERS()                                                       \
  do {                                                                                 \
    SKIP_ON_WINDOWS("the Windows build reads no archives");                            \
    if (!ArchiversInstalled())                                                         \
      GTEST_SKIP() << "zip, bsdtar or python3 is not installed (Debian packages zip, " \
                      "libarchive-tools, python3)";                                    \
  } while (false)

bool Shows(const RunResult& run, const std::string& line) {
  for (const std::string& row : e2e::ScreenLines(run.output)) {
    if (row == line) return true;
  }
  return false;
}

// A ZIP of FILE_ID.DIZ whose ZIP64 end records claim two million entries, and a 7-Zip archive
// of it whose start header names a header of 17 MiB: each refused before libarchive reads it.
const char* const ClaimingArchives =
    "printf 'Claimed\\r\\n' > FILE_ID.DIZ && zip -q claims.zip FILE_ID.DIZ && "
    "bsdtar --format 7zip -cf claims.7z FILE_ID.DIZ && python3 -c '\n"
    "import struct\n"
    "z = open(\"claims.zip\", \"rb\").read()\n"
    "end = z.rindex(b\"PK\\x05\\x06\")\n"
    "size, offset = struct.unpack(\"<II\", z[end + 12:end + 20])\n"
    "record = struct.pack(\"<4sQHHIIQQQQ\", b\"PK\\x06\\x06\", 44, 45, 45, 0, 0, 2000000, "
    "2000000, size, offset)\n"
    "locator = struct.pack(\"<4sIQI\", b\"PK\\x06\\x07\", 0, end, 1)\n"
    "plain = struct.pack(\"<4sHHHHIIH\", b\"PK\\x05\\x06\", 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, "
    "0xFFFFFFFF, 0)\n"
    "open(\"claims.zip\", \"wb\").write(z[:end] + record + locator + plain)\n"
    "s = bytearray(open(\"claims.7z\", \"rb\").read())\n"
    "s[20:28] = struct.pack(\"<Q\", 17 * 1024 * 1024)\n"
    "open(\"claims.7z\", \"wb\").write(s)\n"
    "' && rm FILE_ID.DIZ";

TEST(DescribeBounds, AnArchiveWhoseHeaderClaimsTooLargeADirectoryIsRefusedAndLeftEmpty) {
  SKIP_WITHOUT_ARCHIVERS();
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "--quiet" : "shown");
    const DescribeRun d(ClaimingArchives,
                        Session + LineOf("claims.zip") + LineOf("claims.7z") + LineOf("gone.zip"));
    ASSERT_TRUE(d.made);
    const Clock::time_point start = Clock::now();
    const RunResult run = d.Run(quiet);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string why =
        "was not read: its directory holds more than 1,000,000 entries or 16 MiB";
    EXPECT_TRUE(Shows(run, GivenUp("claims.zip", why))) << run.output;
    EXPECT_TRUE(Shows(run, GivenUp("claims.7z", why))) << run.output;
    // A file that is not there still gets the fixed text.
    EXPECT_EQ(d.Base(), Session + LineOf("claims.zip") + LineOf("claims.7z") +
                            LineOf("gone.zip", "\"No Desc\""));
  }
}

TEST(DescribeBounds, AnArchiveOfAHundredThousandMembersIsStillRead) {
  SKIP_WITHOUT_ARCHIVERS();
  if (e2e::UnderEmulator()) {
    GTEST_SKIP() << "the emulator takes many times the processor time of the second it is given";
  }
  // Its FILE_ID.DIZ last, after 100,000 empty members.
  const DescribeRun d(
      "python3 -c '\n"
      "import zipfile\n"
      "with zipfile.ZipFile(\"many.zip\", \"w\") as z:\n"
      "    for i in range(100000): z.writestr(\"m%06d\" % i, b\"\")\n"
      "    z.writestr(\"FILE_ID.DIZ\", b\"Many members\\r\\n\")\n"
      "'",
      Session + LineOf("many.zip"));
  ASSERT_TRUE(d.made);
  const RunResult run = d.Run();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(d.Base(), Session + LineOf("many.zip", "\"Many members\""));
}

// A 7-Zip archive whose FILE_ID.DIZ follows some 15 MB of text packed by PPMd, which takes
// libarchive seconds to unpack.
const char* const SlowArchive =
    "printf 'Slow one\\r\\n' > FILE_ID.DIZ && head -c 5000000 /dev/urandom | od -An -tx1 > t && "
    "bsdtar --format 7zip --options 7zip:compression=ppmd -cf slow.7z t FILE_ID.DIZ && "
    "rm t FILE_ID.DIZ && printf 'Quick one\\r\\n' > FILE_ID.DIZ && zip -q quick.zip FILE_ID.DIZ";

TEST(DescribeBounds, ASlowArchiveIsGivenUpAfterASecondAndItsQuotesAreLeft) {
  SKIP_WITHOUT_ARCHIVERS();
  const DescribeRun d(SlowArchive, Session + LineOf("slow.7z") + LineOf("quick.zip"));
  ASSERT_TRUE(d.made);
  const Clock::time_point start = Clock::now();
  const RunResult run = d.Run(true);
  const auto took = Clock::now() - start;
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Shows(run, GivenUp("slow.7z", "was given up after 1 s"))) << run.output;
  EXPECT_EQ(d.Base(), Session + LineOf("slow.7z") + LineOf("quick.zip", "\"Quick one\""));
  // A second of the reader's processor time, which a busy host may spread wider.
  EXPECT_GE(took, std::chrono::seconds(1));
}

TEST(DescribeBounds, ASignalDuringASlowArchiveEndsTheRunAtOnceWithTheBaseAsItWas) {
  SKIP_WITHOUT_ARCHIVERS();
  if (e2e::UnderEmulator()) GTEST_SKIP() << "the emulator's start-up would count in the times";
  const DescribeRun d(SlowArchive, Session + LineOf("slow.7z") + LineOf("slow.7z") +
                                       LineOf("slow.7z") + LineOf("quick.zip"));
  ASSERT_TRUE(d.made);
  e2e::Started started(e2e::VettrixPath(), d.Args(), {.workingDirectory = d.dir.path()});
  // Well inside the first archive's second.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Clock::time_point signalled = Clock::now();
  ASSERT_EQ(::kill(started.pid(), SIGTERM), 0);
  const RunResult run = started.WaitAtMost(10'000);
  EXPECT_LT(Clock::now() - signalled, std::chrono::milliseconds(400));
  EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.output;
  EXPECT_EQ(d.Base(), d.base);
  EXPECT_EQ(e2e::ListDirectory(d.dir / "bases"), std::vector<std::string>{"04_1999.kvb"});
}

// Every limit of the address space at which the program starts: the run ends normally with
// every description taken from its archive, or with the run-time error 203 and the base as it
// was; never a line of the fixed text, and never a refusal of the library as missing.
TEST(DescribeBounds, MemoryThatCannotBeHadIsRuntimeError203NeverADescription) {
  SKIP_WITHOUT_ARCHIVERS();
#if defined(KV_SANITIZED)
  GTEST_SKIP() << "a sanitizer reserves far more address space than these limits allow";
#endif
  if (e2e::UnderEmulator()) GTEST_SKIP() << "the emulator's own memory would count in the limit";
  std::string base = Session;
  std::string described = Session;
  for (const char* name : {"a.zip", "b.7z", "c.txz", "d.tbz", "e.zip", "f.7z"}) {
    base += LineOf(name);
    described += LineOf(name, "\"Tool text\"");
  }
  const DescribeRun made(
      "printf 'Tool text\\r\\n' > FILE_ID.DIZ && zip -q a.zip FILE_ID.DIZ && "
      "bsdtar --format 7zip -cf b.7z FILE_ID.DIZ && bsdtar -cJf c.txz "
      "FILE_ID.DIZ && bsdtar -cjf d.tbz FILE_ID.DIZ && cp a.zip e.zip && "
      "bsdtar --format 7zip --options 7zip:compression=bzip2 -cf f.7z "
      "FILE_ID.DIZ",
      base);
  ASSERT_TRUE(made.made);
  constexpr long kStep = 1024;
  constexpr long kMostLimit = 512 * 1024;
  constexpr int kNormalEndsToStop = 8;
  int outOfMemory = 0;
  int normalInARow = 0;
  e2e::RunsUnderRisingLimits limits;
  long limit = kStep;
  for (; limit < kMostLimit && normalInARow < kNormalEndsToStop; limit += kStep) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    WriteFile(made.dir / "bases/04_1999.kvb", base);
    std::filesystem::remove(made.dir / "bases/04_1999.kvx");
    const RunResult run = made.Run(false, {"ulimit -v " + std::to_string(limit)});
    // The loader or the kernel could not map the program itself: the run never began.
    if (limits.NeverStarted(run)) continue;
    EXPECT_EQ(run.errors, "");
    const std::vector<std::string> screen = e2e::ScreenLines(run.output);
    ASSERT_FALSE(screen.empty()) << "exit " << run.exitCode;
    if (run.exitCode == 203) {
      ++outOfMemory;
      normalInARow = 0;
      EXPECT_NE(run.output.find("Runtime error 203"), std::string::npos) << run.output;
      EXPECT_EQ(made.Base(), base);
      continue;
    }
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ++normalInARow;
    EXPECT_EQ(made.Base(), described);
  }
  std::cout << outOfMemory << " runs ended with 203, up to " << limit << " KiB\n";
  EXPECT_GT(outOfMemory, 0);
  EXPECT_EQ(normalInARow, kNormalEndsToStop);
}

}  // namespace
