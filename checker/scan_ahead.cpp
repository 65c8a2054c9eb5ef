#include "checker/scan_ahead.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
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

constexpr unsigned kMostThreads = 12;
// Room for a journal that runs ahead of its turn; a check that fills it waits for its turn.
// A file without faults fills little of it: its totals line now and then, and its end.
constexpr std::size_t kJournalRoom = 64 * 1024;

// One base file checked ahead: what its thread is given, and what it hands back. The thread
// reads only these and the file; it shows nothing, writes nothing but its journal, and opens
// nothing by the text unit's OpenText (which reports on the console).
struct AheadCheck {
  text::Text name;
  const platform::TypedSpelling* spelling = nullptr;  // the run's, for the host's name
  CheckOptions options;
  JournalQueue events{kJournalRoom};
};

// Checks the open base file to its end, or to the first line that needs the writer version
// carried in. What the main thread would report, the journal ends with; any other failure
// stops the check before the line it came in, for the main thread to check on from there.
void CheckLinesAhead(AheadCheck& check, CheckJournal& journal, text::TextFile& baseFile) {
  FileCheck fileCheck(check.name, check.options, journal);
  std::int32_t reads = 0;
  CheckState before;
  // Checks a line read; false where the check stops before it.
  auto checkLine = [&](const text::LineInPlace& line) {
    before = fileCheck.State();
    // The version is the previous file's, which only the main thread knows in its turn.
    if (!fileCheck.CheckLineUnlessItNeedsCarriedVersion(line, baseFile.LineCount())) {
      return false;
    }
    journal.LineDone();
    ++reads;
    return true;
  };
  try {
    bool stopped = false;
    text::LineInPlace line;
    while (!stopped && !journal.Cancelled()) {
      // The lines that lie whole in the block read, then the one that does not (or the end).
      baseFile.TakeLinesInBlock(text::Comments::Skipped, [&](const text::LineInPlace& inBlock) {
        stopped = !checkLine(inBlock);
        return !stopped && !journal.Cancelled();
      });
      if (stopped || journal.Cancelled()) break;
      const text::LineRead got = text::NextLineInPlace(baseFile, line, text::Comments::Skipped);
      if (got == text::LineRead::End) break;
      if (got == text::LineRead::Failed) {
        // The run ends here in the file's turn, with the report the main thread would give.
        fileCheck.ShowUndrawnTotals();
        const platform::DosError error = baseFile.ReadError();
        journal.Ended(error, platform::RuntimeErrorLine(error, "reading", check.name).View());
        return;
      }
      stopped = !checkLine(line);
    }
    fileCheck.ShowUndrawnTotals();
    if (stopped) {
      journal.Stopped(reads, before);
      return;
    }
  } catch (...) {
    // Memory that cannot be had, say: the main thread meets it, or not, in the file's turn,
    // checking on from the line before which this check stopped.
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

// The files under way, and the threads that check them. The files are taken on in their order,
// each into a slot of its own, and the threads take them in that order as each is done with
// the one before: a thread goes on to the next file as soon as it has checked its own, while
// the journal of the file it checked waits for that file's turn. However the run ends, the
// checks still under way are called off and the threads ended.
class AheadChecks {
 public:
  // threads threads, and slots slots (at least as many: a file under check holds its slot).
  AheadChecks(unsigned threads, unsigned slots)
      : checks_(std::make_unique<AheadCheck[]>(slots)),
        slots_(slots),
        files_(slots),
        threads_(std::make_unique<std::jthread[]>(threads)) {
    for (unsigned thread = 0; thread < threads; ++thread) {
      threads_[thread] = platform::StartWorkerThread([this] { CheckFilesTakenOn(); });
      if (threads_[thread].joinable()) ++running_;
    }
  }
  AheadChecks(const AheadChecks&) = delete;
  AheadChecks& operator=(const AheadChecks&) = delete;
  // The threads are joined as threads_ goes, before the files and checks they use.
  ~AheadChecks() {
    files_.Cancel();
    for (unsigned slot = 0; slot < slots_; ++slot) checks_[slot].events.Cancel();
  }

  // Whether any thread could be had.
  bool Running() const { return running_ > 0; }
  unsigned Slots() const { return slots_; }
  AheadCheck& Check(unsigned slot) { return checks_[slot]; }

  // Takes on the file name in slot, which no thread holds: the next thread that is free checks it.
  void Start(unsigned slot, text::Text name, const platform::TypedSpelling& spelling,
             const CheckOptions& options) {
    AheadCheck& check = checks_[slot];
    check.name = name;
    check.spelling = &spelling;
    check.options = options;
    check.events.Reset();
    files_.Put(&check, 1);
  }

  // Waits until the thread that checked the file in slot has closed its journal (and so let
  // go of the slot), dropping whatever the turn left of it.
  void Release(unsigned slot) {
    while (checks_[slot].events.Take()) {
    }
  }

 private:
  void CheckFilesTakenOn() {
    while (std::optional<AheadCheck*> check = files_.Take()) CheckAhead(**check);
  }

  std::unique_ptr<AheadCheck[]> checks_;
  unsigned slots_;
  // The files taken on, in their order; never more than there are slots.
  platform::BoundedQueue<AheadCheck*> files_;
  unsigned running_ = 0;
  std::unique_ptr<std::jthread[]> threads_;
};

}  // namespace

unsigned CheckingThreads() {
  const unsigned processors = platform::ProcessorCount();
  return processors < 2 ? 0 : std::min(processors, kMostThreads);
}

bool CheckFoundBasesAhead(platform::DirectorySearch& search, const RepairLeftovers& leftovers,
                          CheckRun& run) {
  const unsigned threads = CheckingThreads();
  if (threads == 0) return false;
  // Twice as many slots as threads: each thread can check a file while the one it checked
  // before waits for its turn. Against a slot a thread, where the first base holds four times
  // as many lines as the others and the fifth twice as many (the bench's corpus so joined),
  // two processors take 0.92 of the time (0.105 s against 0.111) and five 0.77 (0.060 s
  // against 0.074), paired medians; the same on bases of one size, and on fifteen processors,
  // whose twelve threads take the twelve bases at once.
  AheadChecks ahead(threads, 2 * threads);
  if (!ahead.Running()) return false;
  const unsigned slots = ahead.Slots();

  // The search stands on the next file to take on while more is set.
  bool more = true;
  auto startNext = [&](unsigned slot) {
    if (!more) return false;
    // A name cut to fit matters only to a repair, which never checks ahead.
    ahead.Start(slot, run.settings.BasePath + search.Entry().name, run.settings.BasePathAsTyped,
                run.options);
    more = search.FindNext() == platform::DosOk;
    return true;
  };

  unsigned started = 0;
  while (started < slots && startNext(started)) ++started;
  for (unsigned turn = 0; turn < started; ++turn) {
    const unsigned slot = turn % slots;
    ShowInTurn(ahead.Check(slot), leftovers, run);
    ahead.Release(slot);
    if (startNext(slot)) ++started;
  }
  return true;
}

}  // namespace checker
