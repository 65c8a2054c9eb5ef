#include "checker/check_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/check_log.h"
#include "checker/scan.h"
#include "checker/test_support.h"
#include "platform/console.h"
#include "platform/run_end.h"
#include "platform/testing.h"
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
// goes between two drawings it sends, faults after a line.
const std::vector<Step> Steps = {
    {Step::FileLine},       {Step::Fault},       {Step::Read, 2},  {Step::SessionLine},
    {Step::FileLine, 100},  {Step::Read},        {Step::FileLine}, {Step::Fault},
    {Step::FileLine, 70},   {Step::SessionLine}, {Step::Fault, 2}, {Step::Read, 130},
    {Step::SessionLine, 3}, {Step::FileLine},    {Step::Read, 5},  {Step::FileLine, 40000},
    {Step::Fault},          {Step::Read, 2},
};

std::string EntryOf(int n) { return "entry " + std::to_string(n) + "\r\n"; }

constexpr std::string_view kFileName = "bases\\x.kvb";

// Takes the steps on sink, as a file's check gives them to it; with a journal, each line is
// marked done before the next one begins. Gives the counts the check ends with.
FileCounts TakeSteps(CheckSink& sink, CheckJournal* journal) {
  FileCounts counts;
  int faults = 0;
  bool lineBegun = false;
  for (const Step& step : Steps) {
    for (int i = 0; i < step.times; ++i) {
      if (step.kind == Step::Fault) {
        sink.LogFault(EntryOf(++faults), kFileName, counts.lines);
        ++counts.errors;
        continue;
      }
      ++counts.lines;
      if (step.kind == Step::Read) continue;
      if (journal != nullptr && lineBegun) journal->LineDone();
      lineBegun = true;
      sink.Totals(counts);
      ++(step.kind == Step::SessionLine ? counts.sessions : counts.files);
    }
  }
  if (journal != nullptr) journal->LineDone();
  return counts;
}

// The check itself, as the main thread does it; a run that ends in it ends here too.
FileCounts CheckOnTheMainThread(CheckLog& log) {
  ShownCheck shown(log);
  return TakeSteps(shown, nullptr);
}

// The same steps written down, as a thread that checks ahead does.
void WriteDown(JournalQueue& events, std::uint16_t version) {
  CheckJournal journal(events);
  journal.Opened(true);
  CheckState state;
  state.counts = TakeSteps(journal, &journal);
  state.writerVersion = version;
  state.versionSet = true;
  state.lastSessionDay = 12345;
  journal.Finished(state.counts.lines + 2, state);
}

TEST_F(CheckJournalTest, TakingTheStepsAgainShowsAndLogsWhatTheCheckDid) {
  CheckLog log;
  const FileCounts counts = CheckOnTheMainThread(log);
  const std::string shown = platform::console::TakeCaptured();
  const std::string logged = Read("vettrix.log");
  ASSERT_FALSE(logged.empty());

  JournalQueue events(1 << 20);
  WriteDown(events, 12);
  EXPECT_EQ(platform::console::TakeCaptured(), "");

  // Taken again on a fresh log.
  std::filesystem::remove(dir_ / "vettrix.log");
  CheckLog again;
  ShownCheck sink(again);
  JournalReplay replay(events);
  ASSERT_TRUE(replay.FileOpened());
  const JournalReplay::Outcome outcome = replay.Replay(sink, kFileName);
  EXPECT_EQ(platform::console::TakeCaptured(), shown);
  EXPECT_EQ(Read("vettrix.log"), logged);
  EXPECT_FALSE(again.FirstFault());
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.lines, counts.lines + 2);
  EXPECT_EQ(outcome.state.counts, counts);
  EXPECT_EQ(counts.errors, 5);
  EXPECT_EQ(counts.sessions, 5);
  EXPECT_EQ(counts.files, 40173);
  EXPECT_EQ(outcome.state.writerVersion, 12);
  EXPECT_TRUE(outcome.state.versionSet);
  EXPECT_EQ(outcome.state.lastSessionDay, 12345);
}

TEST_F(CheckJournalTest, ARunThatEndsAtAFaultEndsAtItInItsTurnToo) {
  // The check log cannot be opened at the first fault: the report names the faulty line, and
  // follows the totals line drawn for it.
  std::filesystem::create_directory(dir_ / "vettrix.log");
  std::string shown;
  try {
    CheckLog log;
    CheckOnTheMainThread(log);
    ADD_FAILURE() << "the run went on";
  } catch (const platform::RunEnd& end) {
    EXPECT_EQ(end.exitCode, 1);
    shown = platform::console::TakeCaptured();
  }
  EXPECT_EQ(shown,
            "\r Lines : 1      Sessions : 0      Files : 0      Errors : 0     \n"
            "ERROR:1  in file BASES\\X.KVB  in line 1\n"
            "ERROR code mean: Can't open file \"vettrix.log\"\n\n");

  JournalQueue events(1 << 20);
  WriteDown(events, 7);
  CheckLog log;
  ShownCheck sink(log);
  JournalReplay replay(events);
  ASSERT_TRUE(replay.FileOpened());
  try {
    replay.Replay(sink, kFileName);
    ADD_FAILURE() << "the run went on";
  } catch (const platform::RunEnd& end) {
    EXPECT_EQ(end.exitCode, 1);
  }
  EXPECT_EQ(platform::console::TakeCaptured(), shown);
}

TEST_F(CheckJournalTest, ACheckThatStopsDropsWhatTheLineBegunGave) {
  JournalQueue events(4096);
  CheckState before;
  before.counts = {2, 1, 0, 1};
  before.writerVersion = 3;
  {
    CheckJournal journal(events);
    journal.Opened(true);
    journal.Totals({2, 0, 0, 0});
    journal.LogFault("kept\r\n", kFileName, 2);
    journal.LineDone();
    // The line that the check stops before: what it gave never shows.
    journal.Totals({3, 1, 0, 1});
    journal.LogFault("dropped\r\n", kFileName, 3);
    journal.Stopped(2, before);
  }
  CheckLog log;
  ShownCheck sink(log);
  JournalReplay replay(events);
  ASSERT_TRUE(replay.FileOpened());
  const JournalReplay::Outcome outcome = replay.Replay(sink, kFileName);
  EXPECT_FALSE(outcome.finished);
  EXPECT_EQ(outcome.lines, 2);
  EXPECT_EQ(outcome.state.counts, before.counts);
  EXPECT_EQ(outcome.state.writerVersion, 3);
  EXPECT_FALSE(outcome.state.versionSet);
  EXPECT_EQ(platform::console::TakeCaptured(),
            "\r Lines : 2      Sessions : 0      Files : 0      Errors : 0     ");
  EXPECT_EQ(Read("vettrix.log"), "kept\r\n");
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
    JournalQueue events(4096);
    {
      CheckJournal journal(events);
      journal.Opened(true);
      journal.Totals({2, 0, 0, 0});
      journal.LineDone();
      journal.Ended(c.exitCode, c.report);
    }
    CheckLog log;
    ShownCheck sink(log);
    JournalReplay replay(events);
    ASSERT_TRUE(replay.FileOpened());
    try {
      replay.Replay(sink, kFileName);
      ADD_FAILURE() << "the run went on";
    } catch (const platform::RunEnd& end) {
      EXPECT_EQ(end.exitCode, c.exitCode);
    }
    EXPECT_EQ(platform::console::TakeCaptured(), c.shown);
  }
}

TEST_F(CheckJournalTest, AFileThatCouldNotBeOpenedSaysSo) {
  JournalQueue events(4096);
  CheckJournal journal(events);
  journal.Opened(false);
  EXPECT_FALSE(JournalReplay(events).FileOpened());
  // So does a journal closed before its first step.
  JournalQueue closed(4096);
  closed.Close();
  EXPECT_FALSE(JournalReplay(closed).FileOpened());
}

}  // namespace
}  // namespace checker
