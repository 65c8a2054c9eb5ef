// Memory that cannot be had ends a run as the run-time error it was on DOS: the line "Runtime
// error 203" and exit code 203, at every limit of the address space at which the program starts
// at all, from the limits at which the loader cannot map it up to those at which the run has
// all it needs. Never an abort, and nothing on standard error.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::ReadFile;
using e2e::RunResult;
using e2e::TempDir;
using e2e::WriteFile;

const std::string Session = "------ 20-04-1999 10:15:00 XX04\r\n";
const std::string NullLine = "XYZ file.zip \"\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D\r\n";
const std::string RepairedLine = "XYZ file.zip \"No Desc\" 1024 2:345/6 2:345/6.7 0A1B2C3D -$D\r\n";
const std::string BadLine = "bad line\r\n";
const std::string Base = Session + NullLine + BadLine;

// Limits in KiB: the search for the start goes up in coarse steps, the sweep in fine ones.
constexpr long kFirstLimit = 1024;
constexpr long kCoarseStep = 256;
constexpr long kFineStep = 8;
constexpr long kMostLimit = 256 * 1024;
// Normal ends in a row after which the sweep has passed the limits that matter.
constexpr int kNormalEndsToStop = 24;

struct Case {
  const char* what;
  bool renamer;
  std::vector<std::string> args;
  // The screen's last line and the base file after a run that had all it needed.
  const char* normalLastLine;
  const std::string* baseAfter;
};

// A run in a fresh directory under an address space limit of limitKiB.
struct LimitedRun {
  TempDir dir;
  RunResult run;
  LimitedRun(const Case& c, long limitKiB) {
    WriteFile(dir / "kvra.ini", "BASEPATH bases\r\n");
    std::filesystem::create_directory(dir / "bases");
    WriteFile(dir / "bases/04_1999.kvb", Base);
    run = e2e::Run(
        c.renamer ? e2e::MshPath() : e2e::VettrixPath(), c.args,
        {.workingDirectory = dir.path(), .shellSetup = {"ulimit -v " + std::to_string(limitKiB)}});
  }
  std::string BaseFile() const { return ReadFile(dir / "bases/04_1999.kvb"); }
};

TEST(OutOfMemory, EveryLimitAtWhichTheProgramStartsEndsTheRunNormallyOrWith203) {
  SKIP_ON_WINDOWS("the address space limit (ulimit -v) is the POSIX host's");
#if defined(KV_SANITIZED)
  GTEST_SKIP() << "a sanitizer reserves far more address space than these limits allow";
#endif
  if (e2e::UnderEmulator()) GTEST_SKIP() << "the emulator's own memory would count in the limit";
  const Case cases[] = {
      {"a check", false, {"/A"}, "Base check complete.", &Base},
      {"a repair", false, {"/A", "/F"}, "Base check complete.", nullptr},
      {"a rename", true, {"bases", "mm_yyyy", "mmyyyy"}, nullptr, nullptr},
  };
  const std::string repaired = Session + RepairedLine + BadLine;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The loader could not map the program or give its first thread its storage ("error while
    // loading shared libraries", "cannot allocate TLS data structures"), or the kernel could not
    // map it at all: the run never began. The programs have no exit code 127, and write their
    // banner or their report before anything else.
    e2e::RunsUnderRisingLimits coarse;
    long start = kFirstLimit;
    while (start < kMostLimit && coarse.NeverStarted(LimitedRun(c, start).run)) {
      start += kCoarseStep;
    }
    ASSERT_LT(start, kMostLimit) << "the program never started";

    int outOfMemory = 0;
    int normal = 0;
    int normalInARow = 0;
    e2e::RunsUnderRisingLimits fine;
    long limit = start - kCoarseStep;
    for (; limit < start + kMostLimit && normalInARow < kNormalEndsToStop; limit += kFineStep) {
      SCOPED_TRACE("ulimit -v " + std::to_string(limit));
      const LimitedRun limited(c, limit);
      const RunResult& run = limited.run;
      if (fine.NeverStarted(run)) continue;
      EXPECT_EQ(run.errors, "");
      const std::vector<std::string> screen = e2e::ScreenLines(run.output);
      ASSERT_FALSE(screen.empty()) << "exit " << run.exitCode;
      if (run.exitCode == 203) {
        ++outOfMemory;
        normalInARow = 0;
        // A repair cut short says after the report that the base file was left as it was.
        const bool told = screen.back() == "Base file BASES\\04_1999.kvb was left as it was.";
        ASSERT_GE(screen.size(), told ? 2u : 1u);
        EXPECT_EQ(screen[screen.size() - (told ? 2 : 1)], "Runtime error 203") << run.output;
        EXPECT_EQ(limited.BaseFile(), Base);
        continue;
      }
      ASSERT_EQ(run.exitCode, 0) << run.output;
      ++normal;
      ++normalInARow;
      if (c.normalLastLine != nullptr) {
        EXPECT_EQ(screen.back(), c.normalLastLine);
      }
      if (!c.renamer) {
        EXPECT_EQ(limited.BaseFile(), c.baseAfter != nullptr ? *c.baseAfter : repaired);
      }
    }
    std::cout << c.what << ": the program starts at " << start - kCoarseStep << " to " << start
              << " KiB; " << outOfMemory << " runs ended with 203, " << normal
              << " normally, up to " << limit << " KiB\n";
    // The sweep went through the limits at which the run falls short.
    EXPECT_GT(outOfMemory, 0);
    EXPECT_EQ(normalInARow, kNormalEndsToStop);
  }
}

}  // namespace
