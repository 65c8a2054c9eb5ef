#include "checker/scan.h"

#include <new>

#include "checker/leftovers.h"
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
#include "text/strings.h"
#include "text/text_file.h"

namespace checker {

void ShownCheck::Totals(const FileCounts& counts) { ShowTotals(counts); }

void ShownCheck::Fault(std::string_view entry, std::int32_t lineNumber) {
  log_.Write(entry, fileName_, lineNumber);
}

void ShowBaseHeader() {
  platform::console::WriteLine();
  platform::console::Write("Checking base : ");
  platform::console::WriteLine(text::UpperText(BaseFileName));
  platform::console::WriteLine();
}

void OpenBaseFile(text::TextFile& baseFile, const RepairLeftovers& leftovers) {
  if (!text::OpenText(BaseFileName, baseFile, text::ModeRead)) {
    text::FatalError(1, text::ErrorPlace::Task("Open base file"), "Can't open base file");
  }
  ShowRepairLeftovers(baseFile, leftovers);
}

void ShowBaseEnd(const FileCounts& counts) {
  ShowTotals(counts);
  platform::console::WriteLine();
  platform::console::WriteLine();
  platform::console::WriteLine("Base check complete.");
}

void ScanBaseFile(const RepairLeftovers& leftovers, CheckRun& run) {
  ShowBaseHeader();
  text::TextFile baseFile;
  OpenBaseFile(baseFile, leftovers);
  CheckOpenBaseFile(baseFile, run);
}

void CheckRestOfBaseFile(text::TextFile& baseFile, FileCheck& check, CheckRun& run) {
  text::Text line;
  while (text::NextLine(baseFile, line, true) != 2) check.CheckLine(line, baseFile.LineCount());
  baseFile.Close();
  if (check.State().versionSet) run.writerVersion = check.WriterVersion();
  ShowBaseEnd(check.Counts(baseFile.LineCount()));
}

void CheckOpenBaseFile(text::TextFile& baseFile, CheckRun& run) {
  BaseRepair repair;
  try {
    try {
      // Under /F the repair takes the file over before its first line is read: every line
      // read goes to its copy as well.
      if (FixNullDesc) repair.Begin(baseFile, BaseFileName, NullDescText);

      ShownCheck shown(run.log, BaseFileName);
      CheckState start;
      start.writerVersion = run.writerVersion;
      FileCheck check(BaseFileName, run.options, shown, start);
      CheckRestOfBaseFile(baseFile, check, run);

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

bool CheckSelectedBases(bool directoryHeldAlone, CheckRun& run) {
  const RepairLeftovers leftovers{
      platform::ReplacementLeftovers(platform::DirectoryPart(BaseFileName.View())),
      FixNullDesc && directoryHeldAlone};
  platform::DirectorySearch search;
  int found = search.FindFirst(BaseFileName, 0);  // ordinary files only
  const bool anyBase = found != platform::DosNoMoreFiles;
  // Every file that /A finds is checked ahead on threads of its own, and shown in turn; a
  // repair changes the files it checks, so it goes file by file, as does a single file.
  if (CheckAll && !FixNullDesc && found == platform::DosOk &&
      CheckFoundBasesAhead(search, leftovers, run)) {
    return anyBase;
  }
  while (found != platform::DosNoMoreFiles) {
    const bool entryFound = found == platform::DosOk;
    if (CheckAll && entryFound) BaseFileName = BasePath + search.Entry().name;
    ScanBaseFile(leftovers, run);
    found = entryFound ? search.FindNext() : platform::DosNoMoreFiles;
  }
  return anyBase;
}

}  // namespace checker
