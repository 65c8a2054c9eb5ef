#include "checker/check_journal.h"

#include <exception>
#include <type_traits>
#include <utility>

#include "platform/run_end.h"

namespace checker {

namespace {

// The weight of the batch put at once.
constexpr std::size_t kBatchWeight = 4096;
// A file checked in its turn while its check is under way shows its progress in steps of
// this many checked lines (a millisecond's work or so).
constexpr std::uint32_t kLinesBetweenProgress = 16 * 1024;

}  // namespace

CheckJournal::CheckJournal(JournalQueue& events) : events_(events) {}

void CheckJournal::Add(JournalEvent event, std::size_t extraWeight) {
  batch_.events.push_back(std::move(event));
  // The memory the batch holds: the events, and the texts behind them.
  batchWeight_ += sizeof(JournalEvent) + extraWeight;
}

void CheckJournal::PutDrawn() {
  if (!drawnToPut_) return;
  drawnToPut_ = false;
  Add(journal::Drawn{drawn_});
}

void CheckJournal::Send() {
  // A batch sent with little in it (its line's progress is due) gives back the room made for
  // more: the queue counts the memory the batches hold, which stays within twice what they
  // hold.
  if (batch_.events.capacity() > 2 * batch_.events.size() + 2) batch_.events.shrink_to_fit();
  if (batch_.entries.capacity() > 2 * batch_.entries.size() + 64) batch_.entries.shrink_to_fit();
  const std::size_t held =
      batch_.events.capacity() * sizeof(JournalEvent) + batch_.entries.capacity();
  events_.Put(std::move(batch_), held);
  batch_.events.clear();
  batch_.entries.clear();
  batchWeight_ = 0;
  lineStart_ = 0;
  lineStartEntries_ = 0;
  lineStartWeight_ = 0;
  sinceSent_ = 0;
}

void CheckJournal::Opened(bool opened) {
  Add(journal::Opened{opened});
  Send();
}

void CheckJournal::Totals(const FileCounts& counts) {
  drawn_ = counts;
  drawnToPut_ = true;
}

void CheckJournal::LogFault(std::string_view entry, std::string_view, std::int32_t lineNumber) {
  // The totals line of the faulty line is on the screen when its entry is written.
  PutDrawn();
  // A batch of faults is made once at its full size, not grown entry by entry: its memory
  // comes and goes in two blocks. Against one block an entry, faults on all processors take
  // 0.63 of the time (0.242 s against 0.376, the bench's corpus with one line in ten faulty,
  // paired medians; no change on one processor, which keeps no journal).
  if (batch_.entries.empty()) {
    batch_.events.reserve(kBatchWeight / 2 / sizeof(JournalEvent));
    batch_.entries.reserve(kBatchWeight);
  }
  Add(journal::Found{lineNumber, batch_.entries.size(), entry.size()}, entry.size());
  batch_.entries.append(entry);
}

void CheckJournal::LineDone() {
  if (++sinceSent_ >= kLinesBetweenProgress) {
    PutDrawn();
    Send();
  } else if (batchWeight_ >= kBatchWeight) {
    Send();
  }
  lineStart_ = batch_.events.size();
  lineStartEntries_ = batch_.entries.size();
  lineStartWeight_ = batchWeight_;
}

void CheckJournal::Stopped(std::int32_t reads, const CheckState& state) {
  // The main thread draws the totals of that line itself when it checks it.
  batch_.events.resize(lineStart_);
  batch_.entries.resize(lineStartEntries_);
  batchWeight_ = lineStartWeight_;
  drawnToPut_ = false;
  Add(journal::Stopped{reads, state});
  Send();
}

void CheckJournal::Ended(int exitCode, std::string_view report) {
  PutDrawn();
  Add(journal::Ended{exitCode, std::string(report)}, report.size());
  Send();
}

void CheckJournal::Finished(std::int32_t lineCount, const CheckState& state) {
  // The file's end draws the final counts over the last drawing.
  Add(journal::Finished{lineCount, state});
  Send();
}

JournalEvent JournalReplay::Next() {
  while (at_ == batch_.events.size()) {
    std::optional<JournalBatch> batch = events_.Take();
    // Every journal ends with an event of its own end, and only the main thread, which reads
    // it, cancels one: a journal that stops short is a fault of this program.
    if (!batch) std::terminate();
    batch_ = std::move(*batch);
    at_ = 0;
  }
  return std::move(batch_.events[at_++]);
}

bool JournalReplay::FileOpened() {
  // A check that could not even begin its journal closes it empty.
  std::optional<JournalBatch> batch = events_.Take();
  if (!batch || batch->events.empty()) return false;
  batch_ = std::move(*batch);
  at_ = 0;
  const auto* opened = std::get_if<journal::Opened>(&batch_.events[at_++]);
  return opened != nullptr && opened->opened;
}

JournalReplay::Outcome JournalReplay::Replay(CheckSink& sink, std::string_view fileName) {
  for (;;) {
    JournalEvent event = Next();
    if (const auto* drawn = std::get_if<journal::Drawn>(&event)) {
      sink.Totals(drawn->counts);
    } else if (const auto* found = std::get_if<journal::Found>(&event)) {
      // The batch that holds it is the one Next took it from.
      sink.LogFault(std::string_view(batch_.entries).substr(found->at, found->size), fileName,
                    found->lineNumber);
    } else if (const auto* ended = std::get_if<journal::Ended>(&event)) {
      platform::ReportAndEnd(ended->report, ended->exitCode);
    } else if (const auto* finished = std::get_if<journal::Finished>(&event)) {
      return Outcome{true, finished->lines, finished->state};
    } else if (const auto* stopped = std::get_if<journal::Stopped>(&event)) {
      return Outcome{false, stopped->reads, stopped->state};
    } else {
      std::terminate();  // a journal opened twice: a fault of this program
    }
  }
}

}  // namespace checker
