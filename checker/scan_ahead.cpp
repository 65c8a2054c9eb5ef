#include "checker/scan_ahead.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "checker/check_journal.h"
#include "checker/file_check.h"
#include "checker/scan.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/run_end.h"
#include "platform/worker_thread.h"
#include "text/text_file.h"

namespace checker {

namespace {

constexpr unsigned kMostAhead = 12;
// Room for a journal that runs ahead of its turn; a check that fills it waits for its turn.
// A file without faults fills little of it: its totals line now and then, and its end.
constexpr std::size_t kJournalRoom = 64 * 1024;

// One base file checked ahead: what its thread is given, and what it hands back. The thread
// reads only these and the file; it shows nothing, writes nothing but its journal, and opens
// nothing by the text unit's OpenText (which reports on the console).
struct AheadCheck {
  text::Text name;
  const platform::TypedSpelling* spelling = nullptr;  // the run's, for the host's name
  NameFit fit = NameFit::Whole;
  CheckOptions options;
  JournalQueue events{kJournalRoom};
  bool onThread = false;
};

// Checks the open base file to its end, or to the first line that needs the writer version
// carried in. What the main thread would report, the journal ends with; any other failure
// stops the check before the line it came in, for the main thread to check on from there.
void CheckLinesAhead(AheadCheck& check, CheckJournal& journal, text::TextFile& baseFile) {
  FileCheck fileCheck(check.name, check.options, journal);
  text::Text line;
  std::int32_t reads = 0;
  CheckState before;
  try {
    for (;;) {
      const text::LineRead got = text::NextLineOrFailure(baseFile, line, text::Comments::Skipped);
      if (got == text::LineRead::End || journal.Cancelled()) break;
      if (got == text::LineRead::Failed) {
        // The run ends here in the file's turn, with the report the main thread would give.
        const platform::DosError error = baseFile.ReadError();
        journal.Ended(error, platform::RuntimeErrorLine(error, "reading", check.name).View());
        return;
      }
      before = fileCheck.State();
      // The version is the previous file's, which only the main thread knows in its turn.
      if (!fileCheck.CheckLineUnlessItNeedsCarriedVersion(line, baseFile.LineCount())) {
        journal.Stopped(reads, before);
        return;
      }
      journal.LineDone();
      ++reads;
    }
  } catch (...) {
    // Memory that cannot be had, say: the main thread meets it, or not, in the file's turn.
    journal.Stopped(reads, before);
    return;
  }
  if (const platform::DosError closed = baseFile.CloseGivingError(); closed != platform::DosOk) {
    journal.Ended(closed, platform::RuntimeErrorLine(closed, "closing", check.name).View());
    return;
  }
  journal.Finished(baseFile.LineCount(), fileCheck.State());
}

// The check of one base file on its own thread, as ScanBaseFile checks it, with what it
// would show and log going to its journal.
void CheckAhead(AheadCheck& check) {
  try {
    CheckJournal journal(check.events);
    text::TextFile baseFile;
    const bool opened = baseFile.ReopenForReading(check.name, *check.spelling) == platform::DosOk;
    journal.Opened(opened);
    if (opened) CheckLinesAhead(check, journal, baseFile);
  } catch (...) {
    // Not even the journal could be had: the queue, closed, tells the main thread that the
    // file was not opened here, and it checks the file itself.
  }
  check.events.Close();
}

// The turn of a base file checked ahead: it is shown as ScanBaseFile shows it.
void ShowInTurn(AheadCheck& check, const RepairLeftovers& leftovers, CheckRun& run) {
  if (!check.onThread) {
    ScanBaseFile(check.name, check.fit, leftovers, run);
    return;
  }
  ShowBaseHeader(check.name, run);
  // Opened here as well: what a repair left beside the file is found from the open file, a
  // file that cannot be opened now ends the run as it would here and now, and a check that
  // stopped ahead goes on from this file.
  text::TextFile baseFile;
  OpenBaseFile(check.name, run.settings, baseFile);
  ShowRepairLeftovers(baseFile, leftovers);
  JournalReplay replay(check.events);
  if (!replay.FileOpened()) {
    CheckOpenBaseFile(baseFile, run);
    return;
  }
  ShownCheck shown(run);
  const JournalReplay::Outcome outcome = replay.Replay(shown, check.name);
  if (outcome.finished) {
    baseFile.Discard();
    if (outcome.state.versionSet) run.writerVersion = outcome.state.writerVersion;
    ShowBaseEnd({outcome.lines, outcome.state.counts.sessions, outcome.state.counts.files,
                 outcome.state.counts.errors},
                run);
    platform::console::Flush();
    return;
  }
  // The check goes on here from the line it stopped before.
  CheckState state = outcome.state;
  if (!state.versionSet) state.writerVersion = run.writerVersion;
  text::Text line;
  for (std::int32_t read = 0; read < outcome.lines; ++read)
    text::NextLine(baseFile, line, text::Comments::Skipped);
  FileCheck fileCheck(check.name, run.options, shown, state);
  CheckRestOfBaseFile(baseFile, fileCheck, run);
  platform::console::Flush();
}

// The files under way, and their threads. However the run ends, the checks still under way
// are called off and their threads ended.
class AheadChecks {
 public:
  explicit AheadChecks(unsigned count)
      : count_(count),
        checks_(std::make_unique<AheadCheck[]>(count)),
        workers_(std::make_unique<std::jthread[]>(count)) {}
  AheadChecks(const AheadChecks&) = delete;
  AheadChecks& operator=(const AheadChecks&) = delete;
  // The threads are joined as workers_ goes, before the checks they use.
  ~AheadChecks() {
    for (unsigned slot = 0; slot < count_; ++slot) checks_[slot].events.Cancel();
  }

  AheadCheck& Check(unsigned slot) { return checks_[slot]; }

  void Start(unsigned slot, text::Text name, const platform::TypedSpelling& spelling, NameFit fit,
             const CheckOptions& options) {
    AheadCheck& check = checks_[slot];
    check.name = name;
    check.spelling = &spelling;
    check.fit = fit;
    check.options = options;
    check.events.Reset();
    workers_[slot] = platform::StartWorkerThread([&check] { CheckAhead(check); });
    check.onThread = workers_[slot].joinable();
  }

  void Wait(unsigned slot) {
    if (workers_[slot].joinable()) workers_[slot].join();
  }

 private:
  unsigned count_;
  std::unique_ptr<AheadCheck[]> checks_;
  std::unique_ptr<std::jthread[]> workers_;
};

}  // namespace

unsigned FilesCheckedAhead() {
  const unsigned processors = platform::ProcessorCount();
  return std::min(processors - 1, kMostAhead);
}

bool CheckFoundBasesAhead(platform::DirectorySearch& search, const RepairLeftovers& leftovers,
                          CheckRun& run) {
  const unsigned count = FilesCheckedAhead();
  if (count == 0) return false;
  AheadChecks ahead(count);

  // The search stands on the next file to hand out while more is set.
  bool more = true;
  auto startNext = [&](unsigned slot) {
    if (!more) return false;
    ahead.Start(slot, run.settings.BasePath + search.Entry().name, run.settings.BasePathAsTyped,
                FitOf(run.settings.BasePath, search.Entry().name), run.options);
    more = search.FindNext() == platform::DosOk;
    return true;
  };

  unsigned started = 0;
  while (started < count && startNext(started)) ++started;
  for (unsigned turn = 0; turn < started; ++turn) {
    const unsigned slot = turn % count;
    ShowInTurn(ahead.Check(slot), leftovers, run);
    ahead.Wait(slot);
    if (startNext(slot)) ++started;
  }
  return true;
}

}  // namespace checker
