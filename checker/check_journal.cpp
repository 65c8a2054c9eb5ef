#include "checker/check_journal.h"

#include <cstring>
#include <exception>

#include "checker/check_log.h"
#include "checker/settings.h"
#include "checker/totals.h"
#include "platform/run_end.h"
#include "text/text_file.h"

namespace checker {

constinit thread_local CheckJournal* Journal = nullptr;

namespace {

// A step is one byte, followed by its own bytes.
constexpr unsigned char kOpened = 0;
constexpr unsigned char kNotOpened = 1;
constexpr unsigned char kDrawn = 2;     // then the four counts (words)
constexpr unsigned char kFault = 3;     // then the entry's length (a word), the entry
constexpr unsigned char kEnded = 4;     // then the exit code, the report's length, it
constexpr unsigned char kFinished = 5;  // then the four counts, 1 and the version, or 0

// The batch of steps put at once.
constexpr std::size_t kBatchSize = 4096;
// A file checked in its turn while its check is under way shows its progress in steps of
// this many counted lines (a millisecond's work or so).
constexpr std::uint32_t kLinesBetweenProgress = 16 * 1024;

}  // namespace

CheckJournal::CheckJournal(platform::HandOverQueue& events, platform::HandOverQueue& startVersion)
    : events_(events), startVersion_(startVersion) {
  batch_.reserve(kBatchSize + 1024);
}

void CheckJournal::PutByte(unsigned char byte) { batch_.push_back(static_cast<char>(byte)); }

void CheckJournal::PutWord(std::uint32_t word) {
  batch_.append(reinterpret_cast<const char*>(&word), sizeof word);
}

void CheckJournal::PutCounts(const std::array<std::int32_t, 4>& counts) {
  for (const std::int32_t count : counts) PutWord(static_cast<std::uint32_t>(count));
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
  sinceSent_ = 0;
}

void CheckJournal::SendWhenFull() {
  if (batch_.size() >= kBatchSize) Send();
}

void CheckJournal::Opened(bool opened) {
  PutByte(opened ? kOpened : kNotOpened);
  Send();
}

void CheckJournal::CountedLine(bool sessionLine) {
  if (!versionKnown_) {
    versionKnown_ = true;
    // A session line sets the version before anything reads it.
    if (!sessionLine) {
      Send();
      std::uint16_t version = 0;
      if (startVersion_.Take(reinterpret_cast<char*>(&version), sizeof version)) {
        WriterVersion = version;
      }
    }
  }
  drawn_ = {text::LineCount, SessionCount, FileCount, ErrorCount};
  drawnToPut_ = true;
  if (++sinceSent_ >= kLinesBetweenProgress) {
    PutDrawn();
    Send();
  }
}

void CheckJournal::Fault(std::string_view entry) {
  // The totals line of the faulty line is on the screen when its entry is written.
  PutDrawn();
  PutByte(kFault);
  PutWord(static_cast<std::uint32_t>(entry.size()));
  batch_.append(entry);
  SendWhenFull();
}

void CheckJournal::Ended(int exitCode, std::string_view report) {
  PutDrawn();
  PutByte(kEnded);
  PutWord(static_cast<std::uint32_t>(exitCode));
  PutWord(static_cast<std::uint32_t>(report.size()));
  batch_.append(report);
  Send();
}

void CheckJournal::Finished(std::uint16_t writerVersion) {
  // The file's end draws the final counts over the last drawing.
  PutByte(kFinished);
  PutCounts({text::LineCount, SessionCount, FileCount, ErrorCount});
  PutByte(versionKnown_ ? 1 : 0);
  PutWord(writerVersion);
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

void JournalReplay::TakeCounts() {
  text::LineCount = static_cast<std::int32_t>(TakeWord());
  SessionCount = static_cast<std::int32_t>(TakeWord());
  FileCount = static_cast<std::int32_t>(TakeWord());
  ErrorCount = static_cast<std::int32_t>(TakeWord());
}

void JournalReplay::TakeBytes(std::string& out, std::size_t size) {
  out.clear();
  out.reserve(size);
  while (out.size() < size) out.push_back(static_cast<char>(TakeByte()));
}

bool JournalReplay::FileOpened() { return TakeByte() == kOpened; }

void JournalReplay::Replay(platform::HandOverQueue& startVersion) {
  const std::uint16_t version = WriterVersion;
  startVersion.Put(std::string_view(reinterpret_cast<const char*>(&version), sizeof version));

  std::string bytes;
  for (;;) {
    switch (TakeByte()) {
      case kDrawn:
        TakeCounts();
        ShowTotals();
        break;
      case kFault:
        TakeBytes(bytes, TakeWord());
        WriteFaultEntry(bytes);
        ++ErrorCount;
        break;
      case kEnded: {
        const int exitCode = static_cast<int>(TakeWord());
        TakeBytes(bytes, TakeWord());
        platform::ReportAndEnd(bytes, exitCode);
      }
      case kFinished: {
        TakeCounts();
        const bool known = TakeByte() == 1;
        const auto fileVersion = static_cast<std::uint16_t>(TakeWord());
        if (known) WriterVersion = fileVersion;
        return;
      }
      default:
        std::terminate();  // not a step of a journal: a fault of this program
    }
  }
}

}  // namespace checker
