#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/hand_over_queue.h"

// The journal of a base file checked ahead. While the main thread shows the check of one base
// file, threads of their own check the files after it; each writes down the steps of its check
// that show or log something: every line read, every line counted (a totals line is drawn for
// it), every fault entry. The main thread takes the steps again in the file's turn, on its own
// counters, so that the console and the check log get exactly what checking the file there and
// then would have given them.

namespace checker {

// The writing side, on the thread that checks the file. Steps go through the hand-over queue
// in batches; lines of one kind in a row are one step.
class CheckJournal {
 public:
  // events carries the journal to the main thread; startVersion brings back the writer version
  // carried into the file, which the file's checks need only when a file line comes before the
  // first session line.
  CheckJournal(platform::HandOverQueue& events, platform::HandOverQueue& startVersion);

  // The file was opened, or could not be (the main thread then checks it itself).
  void Opened(bool opened);
  // The line just read (LineCount) is counted as a session line or a file line: its totals line
  // is drawn, and then it is checked. A file line read before any session line of the file
  // waits here for the writer version carried into the file.
  void CountedLine(bool sessionLine);
  // A fault entry is written to the check log.
  void Fault(std::string_view entry);
  // The run ends here with exitCode, after the report line (none when empty) is shown.
  void Ended(int exitCode, std::string_view report);
  // The file was read to its end (LineCount lines): writerVersion is its writer version, when
  // a session line set it or it was taken over.
  void Finished(std::uint16_t writerVersion);

  // The main thread has given the file up (its run is ending): the check may stop.
  bool Cancelled() const { return events_.Cancelled(); }

 private:
  // Puts the run, then the lines read and not counted after it, through the line numbered
  // through.
  void PutLinesRead(std::int32_t through);
  void PutRun();
  void PutByte(unsigned char byte);
  void PutWord(std::uint32_t word);
  void Send();
  void SendWhenFull();

  platform::HandOverQueue& events_;
  platform::HandOverQueue& startVersion_;
  std::string batch_;
  bool versionKnown_ = false;
  std::int32_t linesPut_ = 0;  // the lines read that the steps put so far account for
  // The counted lines not yet put: how many in a row, and of which kind.
  std::uint32_t run_ = 0;
  bool runOfSessions_ = false;
};

// The journal of the base file the thread checks; null on the main thread.
extern constinit thread_local CheckJournal* Journal;

// The reading side, on the main thread.
class JournalReplay {
 public:
  explicit JournalReplay(platform::HandOverQueue& events) : events_(events) {}

  // Waits for the first step: whether the file was opened.
  bool FileOpened();
  // Gives the start writer version to the file's check, then takes every step in order: counts
  // the lines read in LineCount, draws the totals line of each counted line and counts it in
  // SessionCount or FileCount, and writes each fault entry and counts it in ErrorCount. At the
  // end WriterVersion is the file's. A run that ended in the file ends here in the same way.
  void Replay(platform::HandOverQueue& startVersion);

 private:
  unsigned char TakeByte();
  std::uint32_t TakeWord();
  void TakeBytes(std::string& out, std::size_t size);

  platform::HandOverQueue& events_;
  char buffer_[4096];
  std::size_t at_ = 0;
  std::size_t held_ = 0;
};

}  // namespace checker
