#include "checker/scan.h"

#include <new>

#include "checker/check_journal.h"
#include "checker/leftovers.h"
#include "checker/record_checks.h"
#include "checker/repair.h"
#include "checker/scan_ahead.h"
#include "checker/settings.h"
#include "checker/totals.h"
#include "platform/console.h"
#include "platform/directory_search.h"
#include "platform/dos_error.h"
#include "platform/dos_name.h"
#include "platform/ending_signals.h"
#include "platform/run_end.h"
#include "text/fatal_error.h"
#include "text/fields.h"
#include "text/strings.h"
#include "text/text_file.h"

namespace checker {

namespace {

constexpr std::string_view SessionMark = "------";

// Base file lines are split at the start delimiters, and their fields keep their quotes.
text::SplitRules BaseLineRules() {
  text::SplitRules rules;
  rules.SetKeepQuotes(true);
  return rules;
}

}  // namespace

void CheckCurrentLine() {
  // A line of delimiters only holds no record: it is passed over like an empty line, so that
  // a stray blank line does not bury the real faults under invented ones.
  if (CurrentLine.Empty()) return;
  static const text::SplitRules rules = BaseLineRules();
  const text::FieldSplit split = text::SplitFields(CurrentLine, true, rules);
  LastFieldIndex = split.LastFieldIndex();
  if (LastFieldIndex < 0) return;
  const bool sessionLine = split.Fields(0) == SessionMark;
  // A file checked ahead of its turn draws its totals lines in its turn, from its journal.
  if (Journal != nullptr) {
    Journal->CountedLine(sessionLine);
  } else {
    ShowTotals();
  }
  if (sessionLine) {
    CheckSessionLine(split);
    ++SessionCount;
  } else {
    ++FileCount;
    CheckFileLine(split);
  }
}

void ShowBaseHeader() {
  platform::console::WriteLine();
  platform::console::Write("Checking base : ");
  platform::console::WriteLine(text::UpperText(BaseFileName));
  platform::console::WriteLine();
  ResetFileCounters();
}

void OpenBaseFile(text::TextFile& baseFile, const RepairLeftovers& leftovers) {
  text::CurrentTask = "Open base file";
  if (!text::OpenText(BaseFileName, baseFile, text::ModeRead)) {
    text::FatalError(1, false, "Can't open base file");
  }
  ShowRepairLeftovers(baseFile, leftovers);
}

void ShowBaseEnd() {
  ShowTotals();
  platform::console::WriteLine();
  platform::console::WriteLine();
  platform::console::WriteLine("Base check complete.");
}

void ScanBaseFile(const RepairLeftovers& leftovers) {
  ShowBaseHeader();
  text::TextFile baseFile;
  OpenBaseFile(baseFile, leftovers);
  CheckOpenBaseFile(baseFile);
}

void CheckOpenBaseFile(text::TextFile& baseFile) {
  BaseRepair repair;
  try {
    try {
      // Under /F the repair takes the file over before its first line is read: every line
      // read goes to its copy as well.
      if (FixNullDesc) repair.Begin(baseFile, BaseFileName, NullDescText);

      while (text::NextLine(baseFile, CurrentLine, true) != 2) CheckCurrentLine();
      baseFile.Close();
      ShowBaseEnd();

      if (repair.Active()) repair.Finish();
    } catch (const std::bad_alloc&) {
      // Memory that cannot be had is reported as the run-time error it is, before what is
      // said about the base file.
      platform::RuntimeError(platform::DosHeapOverflow, "", "");
    }
  } catch (...) {
    // Whatever ends the run half-way through a repair, the base file keeps what it held.
    const bool repairing = repair.Active();
    repair.Abandon();
    if (repairing && platform::RecordedSignal() == 0) repair.ShowWhatWasLeft();
    throw;
  }

  platform::console::Flush();
}

bool CheckSelectedBases(bool directoryHeldAlone) {
  const RepairLeftovers leftovers{
      platform::ReplacementLeftovers(platform::DirectoryPart(BaseFileName.View())),
      FixNullDesc && directoryHeldAlone};
  platform::DirectorySearch search;
  int found = search.FindFirst(BaseFileName, 0);  // ordinary files only
  const bool anyBase = found != platform::DosNoMoreFiles;
  // Every file that /A finds is checked ahead on threads of its own, and shown in turn; a
  // repair changes the files it checks, so it goes file by file, as does a single file.
  if (CheckAll && !FixNullDesc && found == platform::DosOk &&
      CheckFoundBasesAhead(search, leftovers)) {
    return anyBase;
  }
  while (found != platform::DosNoMoreFiles) {
    const bool entryFound = found == platform::DosOk;
    if (CheckAll && entryFound) BaseFileName = BasePath + search.Entry().name;
    ScanBaseFile(leftovers);
    found = entryFound ? search.FindNext() : platform::DosNoMoreFiles;
  }
  return anyBase;
}

}  // namespace checker
