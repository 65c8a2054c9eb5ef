#include "checker/check_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/check_log.h"
#include "checker/settings.h"
#include "checker/test_support.h"
#include "checker/totals.h"
#include "platform/console.h"
#include "platform/hand_over_queue.h"
#include "platform/run_end.h"
#include "text/fatal_error.h"
#include "text/text_file.h"

namespace checker {
namespace {

using CheckJournalTest = testing::CheckerTest;

// One step of a base file's check that shows or logs something.
struct Step {
  enum Kind { Read, SessionLine, FileLine, Fault } kind;
  int times = 1;
};

// The steps of a check: lines passed over, runs of counted lines, one longer than the journal
// goes between two drawings it sends, faults after a line, a file line first (it needs the
// carried version).
const std::vector<Step> Steps = {
    {Step::FileLine},       {Step::Fault},       {Step::Read, 2},  {Step::SessionLine},
    {Step::FileLine, 100},  {Step::Read},        {Step::FileLine}, {Step::Fault},
    {Step::FileLine, 70},   {Step::SessionLine}, {Step::Fault, 2}, {Step::Read, 130},
    {Step::SessionLine, 3}, {Step::FileLine},    {Step::Read, 5},  {Step::FileLine, 40000},
    {Step::Fault},          {Step::Read, 2},
};

std::string EntryOf(int n) { return "entry " + std::to_string(n) + "\r\n"; }

void ResetCounts() {
  text::LineCount = 0;
  ResetFileCounters();
}

// The check itself, as the main thread does it; a run that ends in it ends here too.
void CheckOnTheMainThread() {
  int faults = 0;
  for (const Step& step : Steps) {
    for (int i = 0; i < step.times; ++i) {
      switch (step.kind) {
        case Step::Read:
          ++text::LineCount;
          break;
        case Step::SessionLine:
        case Step::FileLine:
          ++text::LineCount;
          ShowTotals();
          ++(step.kind == Step::SessionLine ? SessionCount : FileCount);
          break;
        case Step::Fault:
          WriteFaultEntry(EntryOf(++faults));
          ++ErrorCount;
          break;
      }
    }
  }
}

// The same steps written down, as a thread that checks ahead does, with the version carried
// into the file.
void WriteDown(platform::HandOverQueue& events, platform::HandOverQueue& startVersion,
               std::uint16_t carried) {
  startVersion.Put(std::string_view(reinterpret_cast<const char*>(&carried), sizeof carried));
  ResetCounts();
  WriterVersion = 0;
  CheckJournal journal(events, startVersion);
  journal.Opened(true);
  int faults = 0;
  for (const Step& step : Steps) {
    for (int i = 0; i < step.times; ++i) {
      if (step.kind == Step::Fault) {
        journal.Fault(EntryOf(++faults));
        ++ErrorCount;
        continue;
      }
      ++text::LineCount;
      if (step.kind == Step::Read) continue;
      journal.CountedLine(step.kind == Step::SessionLine);
      ++(step.kind == Step::SessionLine ? SessionCount : FileCount);
    }
  }
  EXPECT_EQ(WriterVersion, carried);
  journal.Finished(12);
}

TEST_F(CheckJournalTest, TakingTheStepsAgainShowsAndLogsWhatTheCheckDid) {
  CheckOnTheMainThread();
  const std::string shown = platform::console::TakeCaptured();
  const std::string logged = Read("vettrix.log");
  const std::int32_t lines = text::LineCount;
  ASSERT_FALSE(logged.empty());

  platform::HandOverQueue events(1 << 20);
  platform::HandOverQueue startVersion(16);
  WriteDown(events, startVersion, 7);
  EXPECT_EQ(platform::console::TakeCaptured(), "");

  // Taken again on fresh counters and a fresh log.
  std::filesystem::remove(dir_ / "vettrix.log");
  FirstFault = true;
  ResetCounts();
  WriterVersion = 3;
  JournalReplay replay(events);
  ASSERT_TRUE(replay.FileOpened());
  replay.Replay(startVersion);
  EXPECT_EQ(platform::console::TakeCaptured(), shown);
  EXPECT_EQ(Read("vettrix.log"), logged);
  EXPECT_EQ(text::LineCount, lines);
  EXPECT_EQ(ErrorCount, 5);
  EXPECT_EQ(SessionCount, 5);
  EXPECT_EQ(FileCount, 40173);
  EXPECT_EQ(WriterVersion, 12);
}

TEST_F(CheckJournalTest, ARunThatEndsAtAFaultEndsAtItInItsTurnToo) {
  // The check log cannot be opened at the first fault: the report names the faulty line, and
  // follows the totals line drawn for it.
  std::filesystem::create_directory(dir_ / "vettrix.log");
  text::CurrentFileName = "bases\\x.kvb";
  std::string shown;
  try {
    CheckOnTheMainThread();
    ADD_FAILURE() << "the run went on";
  } catch (const platform::RunEnd& end) {
    EXPECT_EQ(end.exitCode, 1);
    shown = platform::console::TakeCaptured();
  }
  EXPECT_EQ(shown,
            "\r Lines : 1      Sessions : 0      Files : 0      Errors : 0     \n"
            "ERROR:1  in file BASES\\X.KVB  in line 1\n"
            "ERROR code mean: Can't open file \"vettrix.log\"\n\n");

  platform::HandOverQueue events(1 << 20);
  platform::HandOverQueue startVersion(16);
  WriteDown(events, startVersion, 7);
  FirstFault = true;
  ResetCounts();
  JournalReplay replay(events);
  ASSERT_TRUE(replay.FileOpened());
  try {
    replay.Replay(startVersion);
    ADD_FAILURE() << "the run went on";
  } catch (const platform::RunEnd& end) {
    EXPECT_EQ(end.exitCode, 1);
  }
  EXPECT_EQ(platform::console::TakeCaptured(), shown);
}

TEST_F(CheckJournalTest, AFileWithoutASessionLineLeavesTheVersionAsItWas) {
  platform::HandOverQueue events(4096);
  platform::HandOverQueue startVersion(16);
  {
    CheckJournal journal(events, startVersion);
    journal.Opened(true);
    text::LineCount = 3;
    journal.Finished(99);
  }
  WriterVersion = 6;
  ResetCounts();
  JournalReplay replay(events);
  ASSERT_TRUE(replay.FileOpened());
  replay.Replay(startVersion);
  EXPECT_EQ(WriterVersion, 6);
  EXPECT_EQ(text::LineCount, 3);
  EXPECT_EQ(platform::console::TakeCaptured(), "");
}

TEST_F(CheckJournalTest, ARunThatEndedInTheFileEndsInItsTurnAfterItsReport) {
  struct Case {
    int exitCode;
    std::string report;
    std::string shown;
  };
  const Case cases[] = {
      {100, "Runtime error 100 reading BASES\\X.KVB",
       "\r Lines : 2      Sessions : 0      Files : 0      Errors : 0     \n"
       "Runtime error 100 reading BASES\\X.KVB\n"},
      {203, "", "\r Lines : 2      Sessions : 0      Files : 0      Errors : 0     "},
  };
  for (const Case& c : cases) {
    platform::HandOverQueue events(4096);
    platform::HandOverQueue startVersion(16);
    ResetCounts();
    {
      CheckJournal journal(events, startVersion);
      journal.Opened(true);
      text::LineCount = 2;
      journal.CountedLine(true);
      text::LineCount = 4;
      journal.Ended(c.exitCode, c.report);
    }
    ResetCounts();
    JournalReplay replay(events);
    ASSERT_TRUE(replay.FileOpened());
    try {
      replay.Replay(startVersion);
      ADD_FAILURE() << "the run went on";
    } catch (const platform::RunEnd& end) {
      EXPECT_EQ(end.exitCode, c.exitCode);
    }
    EXPECT_EQ(platform::console::TakeCaptured(), c.shown);
  }
}

TEST_F(CheckJournalTest, AFileThatCouldNotBeOpenedSaysSo) {
  platform::HandOverQueue events(4096);
  platform::HandOverQueue startVersion(16);
  CheckJournal journal(events, startVersion);
  journal.Opened(false);
  EXPECT_FALSE(JournalReplay(events).FileOpened());
}

}  // namespace
}  // namespace checker
