#include "checker/check_journal.h"

#include <cstring>
#include <exception>

#include "platform/run_end.h"

namespace checker {

namespace {

// A step is one byte, followed by its own bytes.
constexpr unsigned char kOpened = 0;
constexpr unsigned char kNotOpened = 1;
constexpr unsigned char kDrawn = 2;     // then the four counts (words)
constexpr unsigned char kFault = 3;     // then the line number, the entry's length, the entry
constexpr unsigned char kEnded = 4;     // then the exit code, the report's length, it
constexpr unsigned char kFinished = 5;  // then the line count and the state
constexpr unsigned char kStopped = 6;   // then the reads and the state

// The batch of steps put at once.
constexpr std::size_t kBatchSize = 4096;
// A file checked in its turn while its check is under way shows its progress in steps of
// this many checked lines (a millisecond's work or so).
constexpr std::uint32_t kLinesBetweenProgress = 16 * 1024;

}  // namespace

CheckJournal::CheckJournal(platform::HandOverQueue& events) : events_(events) {
  batch_.reserve(kBatchSize + 1024);
}

void CheckJournal::PutByte(unsigned char byte) { batch_.push_back(static_cast<char>(byte)); }

void CheckJournal::PutWord(std::uint32_t word) {
  char bytes[sizeof word];
  std::memcpy(bytes, &word, sizeof word);
  batch_.append(bytes, sizeof bytes);
}

void CheckJournal::PutCounts(const FileCounts& counts) {
  for (const std::int32_t count : {counts.lines, counts.sessions, counts.files, counts.errors}) {
    PutWord(static_cast<std::uint32_t>(count));
  }
}

void CheckJournal::PutState(const CheckState& state) {
  PutCounts(state.counts);
  PutWord(static_cast<std::uint32_t>(state.lastSessionDay));
  PutWord(state.writerVersion);
  PutByte(state.versionSet ? 1 : 0);
}

void CheckJournal::PutDrawn() {
  if (!drawnToPut_) return;
  drawnToPut_ = false;
  PutByte(kDrawn);
  PutCounts(drawn_);
}

void CheckJournal::Send() {
  events_.Put(batch_);
  batch_.clear();
  lineStart_ = 0;
  sinceSent_ = 0;
}

void CheckJournal::Opened(bool opened) {
  PutByte(opened ? kOpened : kNotOpened);
  Send();
}

void CheckJournal::Totals(const FileCounts& counts) {
  drawn_ = counts;
  drawnToPut_ = true;
}

void CheckJournal::LogFault(std::string_view entry, std::string_view, std::int32_t lineNumber) {
  // The totals line of the faulty line is on the screen when its entry is written.
  PutDrawn();
  PutByte(kFault);
  PutWord(static_cast<std::uint32_t>(lineNumber));
  PutWord(static_cast<std::uint32_t>(entry.size()));
  batch_.append(entry);
}

void CheckJournal::LineDone() {
  if (++sinceSent_ >= kLinesBetweenProgress) {
    PutDrawn();
    Send();
  } else if (batch_.size() >= kBatchSize) {
    Send();
  }
  lineStart_ = batch_.size();
}

void CheckJournal::Stopped(std::int32_t reads, const CheckState& state) {
  // The main thread draws the totals of that line itself when it checks it.
  batch_.resize(lineStart_);
  drawnToPut_ = false;
  PutByte(kStopped);
  PutWord(static_cast<std::uint32_t>(reads));
  PutState(state);
  Send();
}

void CheckJournal::Ended(int exitCode, std::string_view report) {
  PutDrawn();
  PutByte(kEnded);
  PutWord(static_cast<std::uint32_t>(exitCode));
  PutWord(static_cast<std::uint32_t>(report.size()));
  batch_.append(report);
  Send();
}

void CheckJournal::Finished(std::int32_t lineCount, const CheckState& state) {
  // The file's end draws the final counts over the last drawing.
  PutByte(kFinished);
  PutWord(static_cast<std::uint32_t>(lineCount));
  PutState(state);
  Send();
}

unsigned char JournalReplay::TakeByte() {
  if (at_ == held_) {
    held_ = events_.TakeSome(buffer_, sizeof buffer_);
    at_ = 0;
    // Every journal ends with a step of its own end, and only the main thread, which reads
    // it, cancels one: a journal that stops short is a fault of this program.
    if (held_ == 0) std::terminate();
  }
  return static_cast<unsigned char>(buffer_[at_++]);
}

std::uint32_t JournalReplay::TakeWord() {
  char bytes[sizeof(std::uint32_t)];
  for (char& byte : bytes) byte = static_cast<char>(TakeByte());
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

FileCounts JournalReplay::TakeCounts() {
  FileCounts counts;
  counts.lines = static_cast<std::int32_t>(TakeWord());
  counts.sessions = static_cast<std::int32_t>(TakeWord());
  counts.files = static_cast<std::int32_t>(TakeWord());
  counts.errors = static_cast<std::int32_t>(TakeWord());
  return counts;
}

CheckState JournalReplay::TakeState() {
  CheckState state;
  state.counts = TakeCounts();
  state.lastSessionDay = static_cast<calendar::DayNumber>(TakeWord());
  state.writerVersion = static_cast<std::uint16_t>(TakeWord());
  state.versionSet = TakeByte() == 1;
  return state;
}

void JournalReplay::TakeBytes(std::string& out, std::size_t size) {
  out.clear();
  out.reserve(size);
  while (out.size() < size) out.push_back(static_cast<char>(TakeByte()));
}

bool JournalReplay::FileOpened() {
  // A check that could not even begin its journal closes it empty.
  held_ = events_.TakeSome(buffer_, sizeof buffer_);
  at_ = 0;
  return held_ > 0 && TakeByte() == kOpened;
}

JournalReplay::Outcome JournalReplay::Replay(CheckSink& sink, std::string_view fileName) {
  std::string bytes;
  for (;;) {
    const unsigned char step = TakeByte();
    switch (step) {
      case kDrawn:
        sink.Totals(TakeCounts());
        break;
      case kFault: {
        const auto lineNumber = static_cast<std::int32_t>(TakeWord());
        TakeBytes(bytes, TakeWord());
        sink.LogFault(bytes, fileName, lineNumber);
        break;
      }
      case kEnded: {
        const int exitCode = static_cast<int>(TakeWord());
        TakeBytes(bytes, TakeWord());
        platform::ReportAndEnd(bytes, exitCode);
      }
      case kFinished:
      case kStopped: {
        Outcome outcome;
        outcome.finished = step == kFinished;
        outcome.lines = static_cast<std::int32_t>(TakeWord());
        outcome.state = TakeState();
        return outcome;
      }
      default:
        std::terminate();  // not a step of a journal: a fault of this program
    }
  }
}

}  // namespace checker
