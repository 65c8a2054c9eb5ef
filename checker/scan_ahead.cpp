#include "checker/scan_ahead.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "checker/check_journal.h"
#include "checker/scan.h"
#include "checker/settings.h"
#include "platform/background_worker.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/hand_over_queue.h"
#include "platform/run_end.h"
#include "text/fields.h"
#include "text/text_file.h"

namespace checker {

namespace {

constexpr unsigned kMostAhead = 12;
// Room for a journal that runs ahead of its turn; a check that fills it waits for its turn.
// A file without faults fills little of it: its totals line now and then, and its end.
constexpr std::size_t kJournalRoom = 64 * 1024;

// One base file checked ahead: what its thread is given, and what it hands back.
struct AheadCheck {
  text::Text name;
  platform::HandOverQueue events{kJournalRoom};
  platform::HandOverQueue startVersion{sizeof(std::uint16_t)};
  std::string report;
  bool onThread = false;
};

// The check of one base file on its own thread, as ScanBaseFile checks it, with what it
// would show and log going to its journal.
int CheckAhead(void* context) {
  AheadCheck& check = *static_cast<AheadCheck*>(context);
  CheckJournal journal(check.events, check.startVersion);
  Journal = &journal;
  platform::KeepReportsOfThisThread(&check.report);
  BaseFileName = check.name;
  ResetFileCounters();
  text::LineCount = 0;
  try {
    text::TextFile baseFile;
    baseFile.ReadWithoutReadAhead();
    const bool opened = baseFile.ReopenForReading(BaseFileName) == platform::DosOk;
    journal.Opened(opened);
    if (opened) {
      for (;;) {
        const int got = text::NextLineOrFailure(baseFile, CurrentLine, true);
        if (got == 2 || journal.Cancelled()) break;
        if (got < 0) platform::RuntimeError(baseFile.ReadError(), "reading", BaseFileName);
        CheckCurrentLine();
      }
      const int closed = baseFile.CloseGivingError();
      if (closed != 0) platform::RuntimeError(closed, "closing", BaseFileName);
      journal.Finished(WriterVersion);
    }
  } catch (const platform::RunEnd& end) {
    journal.Ended(end.exitCode, check.report);
  }
  platform::KeepReportsOfThisThread(nullptr);
  Journal = nullptr;
  check.events.Close();
  return 0;
}

// The turn of a base file checked ahead: it is shown as ScanBaseFile shows it.
void ShowInTurn(AheadCheck& check, const RepairLeftovers& leftovers) {
  BaseFileName = check.name;
  if (!check.onThread) {
    ScanBaseFile(leftovers);
    return;
  }
  ShowBaseHeader();
  // Opened here as well, so that the run goes on, or ends, as it would here and now.
  text::TextFile baseFile;
  OpenBaseFile(baseFile, leftovers);
  JournalReplay replay(check.events);
  if (!replay.FileOpened()) {
    CheckOpenBaseFile(baseFile);
    return;
  }
  baseFile.Discard();
  replay.Replay(check.startVersion);
  ShowBaseEnd();
  platform::console::Flush();
}

// The files under way, and their threads. However the run ends, the checks still under way
// are called off and their threads ended.
class AheadChecks {
 public:
  explicit AheadChecks(unsigned count)
      : count_(count),
        checks_(std::make_unique<AheadCheck[]>(count)),
        workers_(std::make_unique<platform::BackgroundWorker[]>(count)) {}
  AheadChecks(const AheadChecks&) = delete;
  AheadChecks& operator=(const AheadChecks&) = delete;
  ~AheadChecks() {
    for (unsigned slot = 0; slot < count_; ++slot) {
      checks_[slot].events.Cancel();
      checks_[slot].startVersion.Cancel();
    }
    for (unsigned slot = 0; slot < count_; ++slot) workers_[slot].Wait();
  }

  AheadCheck& Check(unsigned slot) { return checks_[slot]; }

  void Start(unsigned slot, text::Text name) {
    AheadCheck& check = checks_[slot];
    check.name = name;
    check.events.Reset();
    check.startVersion.Reset();
    check.report.clear();
    check.onThread = workers_[slot].StartOnThread(CheckAhead, &check);
  }

  void Wait(unsigned slot) { workers_[slot].Wait(); }

 private:
  unsigned count_;
  std::unique_ptr<AheadCheck[]> checks_;
  std::unique_ptr<platform::BackgroundWorker[]> workers_;
};

}  // namespace

unsigned FilesCheckedAhead() {
  const unsigned processors = platform::ProcessorCount();
  return std::min(processors - 1, kMostAhead);
}

bool CheckFoundBasesAhead(platform::DirectorySearch& search, const RepairLeftovers& leftovers) {
  const unsigned count = FilesCheckedAhead();
  if (count == 0) return false;
  AheadChecks ahead(count);

  // The search stands on the next file to hand out while more is set.
  bool more = true;
  auto startNext = [&](unsigned slot) {
    if (!more) return false;
    ahead.Start(slot, BasePath + search.Entry().name);
    more = search.FindNext() == platform::DosOk;
    return true;
  };

  unsigned started = 0;
  while (started < count && startNext(started)) ++started;
  for (unsigned turn = 0; turn < started; ++turn) {
    const unsigned slot = turn % count;
    ShowInTurn(ahead.Check(slot), leftovers);
    ahead.Wait(slot);
    if (startNext(slot)) ++started;
  }
  return true;
}

}  // namespace checker
