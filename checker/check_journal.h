#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/hand_over_queue.h"

// The journal of a base file checked ahead. While the main thread shows the check of one base
// file, threads of their own check the files after it; each writes down what of its check
// shows or logs something: the totals line as it stands before a fault entry or the end of
// the run (and now and then, so that the display moves), every fault entry, the file's final
// counts. The main thread takes the steps again in the file's turn, on its own counters, so
// that the console and the check log get exactly what checking the file there and then would
// have given them: the totals line is a progress display, of which only the drawing that
// something else follows is ever seen once the run is over.

namespace checker {

// The writing side, on the thread that checks the file. Steps go through the hand-over queue
// in batches.
class CheckJournal {
 public:
  // events carries the journal to the main thread; startVersion brings back the writer version
  // carried into the file, which the file's checks need only when a file line comes before the
  // first session line.
  CheckJournal(platform::HandOverQueue& events, platform::HandOverQueue& startVersion);

  // The file was opened, or could not be (the main thread then checks it itself).
  void Opened(bool opened);
  // The line just read (LineCount) is counted as a session line or a file line: its totals line
  // is drawn with the counters as they stand, and then it is checked. A file line read before
  // any session line of the file waits here for the writer version carried into the file.
  void CountedLine(bool sessionLine);
  // A fault entry is written to the check log.
  void Fault(std::string_view entry);
  // The run ends here with exitCode, after the report line (none when empty) is shown.
  void Ended(int exitCode, std::string_view report);
  // The file was read to its end, with LineCount lines and the counters as they stand:
  // writerVersion is its writer version, when a session line set it or it was taken over.
  void Finished(std::uint16_t writerVersion);

  // The main thread has given the file up (its run is ending): the check may stop.
  bool Cancelled() const { return events_.Cancelled(); }

 private:
  // Puts the totals line last drawn, unless it is put already.
  void PutDrawn();
  void PutByte(unsigned char byte);
  void PutWord(std::uint32_t word);
  void PutCounts(const std::array<std::int32_t, 4>& counts);
  void Send();
  void SendWhenFull();

  platform::HandOverQueue& events_;
  platform::HandOverQueue& startVersion_;
  std::string batch_;
  bool versionKnown_ = false;
  // The counts of the totals line last drawn (lines, sessions, files, errors), whether they
  // are still to be put, and how many lines have been counted since the drawing last sent.
  std::array<std::int32_t, 4> drawn_{};
  bool drawnToPut_ = false;
  std::uint32_t sinceSent_ = 0;
};

// The journal of the base file the thread checks; null on the main thread.
extern constinit thread_local CheckJournal* Journal;

// The reading side, on the main thread.
class JournalReplay {
 public:
  explicit JournalReplay(platform::HandOverQueue& events) : events_(events) {}

  // Waits for the first step: whether the file was opened.
  bool FileOpened();
  // Gives the start writer version to the file's check, then takes every step in order: shows
  // each totals line with its counts in LineCount and the counters, and writes each fault
  // entry and counts it in ErrorCount. At the end LineCount, the counters and WriterVersion
  // are the file's. A run that ended in the file ends here in the same way.
  void Replay(platform::HandOverQueue& startVersion);

 private:
  unsigned char TakeByte();
  std::uint32_t TakeWord();
  void TakeCounts();
  void TakeBytes(std::string& out, std::size_t size);

  platform::HandOverQueue& events_;
  char buffer_[4096];
  std::size_t at_ = 0;
  std::size_t held_ = 0;
};

}  // namespace checker
