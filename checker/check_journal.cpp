#include "checker/check_journal.h"

#include <algorithm>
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

// A step is one byte: its kind in the high two bits and, for lines, how many in the low six
// (1 to 63). Other steps carry their own bytes after the step byte.
constexpr unsigned char kSessionLines = 0x00;
constexpr unsigned char kFileLines = 0x40;
constexpr unsigned char kLinesRead = 0x80;  // read and not counted
constexpr unsigned char kOther = 0xC0;
constexpr unsigned char kKindMask = 0xC0;
constexpr std::uint32_t kMostInStep = 0x3F;

constexpr unsigned char kOpened = kOther | 0;    // then 1 or 0
constexpr unsigned char kFault = kOther | 1;     // then the entry's length (a word), the entry
constexpr unsigned char kEnded = kOther | 2;     // then the exit code, the report's length, it
constexpr unsigned char kFinished = kOther | 3;  // then 1 and the version, or 0
constexpr unsigned char kNotOpened = kOther | 4;

// The batch of steps put at once.
constexpr std::size_t kBatchSize = 4096;

}  // namespace

CheckJournal::CheckJournal(platform::HandOverQueue& events, platform::HandOverQueue& startVersion)
    : events_(events), startVersion_(startVersion) {
  batch_.reserve(kBatchSize + 1024);
}

void CheckJournal::PutByte(unsigned char byte) { batch_.push_back(static_cast<char>(byte)); }

void CheckJournal::PutWord(std::uint32_t word) {
  batch_.append(reinterpret_cast<const char*>(&word), sizeof word);
}

void CheckJournal::PutRun() {
  const unsigned char kind = runOfSessions_ ? kSessionLines : kFileLines;
  for (; run_ > 0; run_ -= std::min(run_, kMostInStep)) {
    PutByte(static_cast<unsigned char>(kind | std::min(run_, kMostInStep)));
  }
}

void CheckJournal::PutLinesRead(std::int32_t through) {
  PutRun();
  auto read = static_cast<std::uint32_t>(through - linesPut_);
  for (; read > 0; read -= std::min(read, kMostInStep)) {
    PutByte(static_cast<unsigned char>(kLinesRead | std::min(read, kMostInStep)));
  }
  linesPut_ = through;
}

void CheckJournal::Send() {
  PutRun();
  events_.Put(batch_);
  batch_.clear();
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
  // Lines passed over since the last counted one, or a change of kind, end the run.
  if (text::LineCount != linesPut_ + 1 || (run_ > 0 && runOfSessions_ != sessionLine)) {
    PutLinesRead(text::LineCount - 1);
  }
  runOfSessions_ = sessionLine;
  ++run_;
  linesPut_ = text::LineCount;
  SendWhenFull();
}

void CheckJournal::Fault(std::string_view entry) {
  PutRun();
  PutByte(kFault);
  PutWord(static_cast<std::uint32_t>(entry.size()));
  batch_.append(entry);
  SendWhenFull();
}

void CheckJournal::Ended(int exitCode, std::string_view report) {
  PutLinesRead(text::LineCount);
  PutByte(kEnded);
  PutWord(static_cast<std::uint32_t>(exitCode));
  PutWord(static_cast<std::uint32_t>(report.size()));
  batch_.append(report);
  Send();
}

void CheckJournal::Finished(std::uint16_t writerVersion) {
  PutLinesRead(text::LineCount);
  PutByte(kFinished);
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
    const unsigned char step = TakeByte();
    const std::uint32_t lines = step & kMostInStep;
    switch (step & kKindMask) {
      case kSessionLines:
        ShowTotalsOfLines(lines, SessionCount);
        continue;
      case kFileLines:
        ShowTotalsOfLines(lines, FileCount);
        continue;
      case kLinesRead:
        text::LineCount += static_cast<std::int32_t>(lines);
        continue;
      default:
        break;
    }
    switch (step) {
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
