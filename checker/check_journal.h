#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "checker/file_check.h"
#include "platform/bounded_queue.h"

// The journal of a base file checked ahead. While the main thread shows the check of one base
// file, threads of their own check the files after it; each check's sink is its journal,
// which writes down the totals lines and fault entries, and the main thread gives them to its
// own sink in the file's turn, so that the console and the check log get exactly what
// checking the file there and then would have given them. The totals line is a progress
// display, of which only the drawing that something else follows is ever seen once the run is
// over: the journal keeps the last one before each fault entry, now and then one so that the
// display moves, and the file's end.
//
// A check ahead may stop before a line (a file line before any session line of the file needs
// the writer version that the file before ends with; a failure that the run would report
// there): the main thread then checks the file on from that line itself.

namespace checker {

// What a journal holds, in order: whether the file was opened, then drawings and fault
// entries, and last how the check ended.
namespace journal {
struct Opened {
  bool opened = false;
};
struct Drawn {
  FileCounts counts;
};
// A fault entry: size bytes from at of its batch's entries.
struct Found {
  std::int32_t lineNumber = 0;
  std::size_t at = 0;
  std::size_t size = 0;
};
// The check stopped before a line, after reads calls of the line reader, at state.
struct Stopped {
  std::int32_t reads = 0;
  CheckState state;
};
// The file was read to its end, lines lines, at state.
struct Finished {
  std::int32_t lines = 0;
  CheckState state;
};
// The run ends here with exitCode, after the report line (none when empty) is shown.
struct Ended {
  int exitCode = 0;
  std::string report;
};
}  // namespace journal

using JournalEvent = std::variant<journal::Opened, journal::Drawn, journal::Found, journal::Stopped,
                                  journal::Finished, journal::Ended>;
// Events go over in batches of whole lines, with the texts of their fault entries one after
// another in one string: a batch is two blocks of memory, however many entries it holds.
struct JournalBatch {
  std::vector<JournalEvent> events;
  std::string entries;
};
using JournalQueue = platform::BoundedQueue<JournalBatch>;

// The writing side, on the thread that checks the file.
class CheckJournal : public CheckSink {
 public:
  explicit CheckJournal(JournalQueue& events);

  // The file was opened, or could not be (the main thread then checks it itself).
  void Opened(bool opened);
  void Totals(const FileCounts& counts) override;
  // The file's name is the one the main thread gives the replay.
  void LogFault(std::string_view entry, std::string_view fileName,
                std::int32_t lineNumber) override;
  // The line last begun is checked: what it gave may go to the main thread.
  void LineDone();
  // What the line last begun gave is dropped, and the check stops before it, at state, after
  // reads calls of the line reader: the file is checked on from there in its turn.
  void Stopped(std::int32_t reads, const CheckState& state);
  // The run ends here with exitCode, after the report line (none when empty) is shown.
  void Ended(int exitCode, std::string_view report);
  // The file was read to its end, lineCount lines, at state.
  void Finished(std::int32_t lineCount, const CheckState& state);

  // The main thread has given the file up (its run is ending): the check may stop.
  bool Cancelled() const { return events_.Cancelled(); }

 private:
  void Add(JournalEvent event, std::size_t extraWeight = 0);
  void PutDrawn();
  void Send();

  JournalQueue& events_;
  JournalBatch batch_;
  std::size_t batchWeight_ = 0;
  // Where the events and entries of the line under check begin in the batch, and its weight
  // then.
  std::size_t lineStart_ = 0;
  std::size_t lineStartEntries_ = 0;
  std::size_t lineStartWeight_ = 0;
  // The counts of the totals line last drawn, whether they are still to be put, and how many
  // lines have been checked since the drawing last sent.
  FileCounts drawn_;
  bool drawnToPut_ = false;
  std::uint32_t sinceSent_ = 0;
};

// The reading side, on the main thread.
class JournalReplay {
 public:
  explicit JournalReplay(JournalQueue& events) : events_(events) {}

  // How the check ahead ended: at the end of the file, with its line count, or stopped after
  // reads calls of the line reader; at state either way.
  struct Outcome {
    bool finished = false;
    std::int32_t lines = 0;
    CheckState state;
  };

  // Waits for the first event: whether the file was opened (false as well for a journal
  // closed before its first event).
  bool FileOpened();
  // Takes every event in order and gives each totals line and fault entry (of the base file
  // fileName) to sink. A run that ended in the file ends here in the same way.
  Outcome Replay(CheckSink& sink, std::string_view fileName);

 private:
  // The next event, waiting for it.
  JournalEvent Next();

  JournalQueue& events_;
  JournalBatch batch_;
  std::size_t at_ = 0;
};

}  // namespace checker
