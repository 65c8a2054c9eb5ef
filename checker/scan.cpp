#include "checker/scan.h"

#include <new>
#include <string>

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
#include "platform/shown_text.h"
#include "text/fatal_error.h"
#include "text/strings.h"
#include "text/text_file.h"

namespace checker {

void ShownCheck::Totals(const FileCounts& counts) {
  if (progress_ == Progress::Drawn) ShowTotals(counts);
}

void ShownCheck::LogFault(std::string_view entry, std::string_view fileName,
                          std::int32_t lineNumber) {
  log_.Write(entry, fileName, lineNumber);
}

void ShownCheck::WaitingForFiles(const areas::HashingProgress& progress) {
  if (progress_ == Progress::Drawn) ShowFilesRead(progress);
}

void ShowBaseHeader(std::string_view name, const CheckRun& run) {
  std::string header = "\nChecking base : ";
  platform::AppendShown(header, text::UpperText(name).View());
  header.append("\n\n");
  if (run.settings.Quiet) {
    platform::console::HoldBack(header);
  } else {
    platform::console::Write(header);
  }
}

NameFit FitOf(std::string_view basePath, std::string_view entryName) {
  return basePath.size() + entryName.size() <= text::MaxTextLength ? NameFit::Whole : NameFit::Cut;
}

void OpenBaseFile(std::string_view name, const RunSettings& settings, text::TextFile& baseFile) {
  if (!text::OpenText(name, settings.BasePathAsTyped, baseFile, text::ModeRead)) {
    text::FatalError(1, text::ErrorPlace::Task("Open base file"), "Can't open base file");
  }
}

void ShowBaseEnd(const FileCounts& counts, CheckRun& run) {
  run.tally.Add(counts);
  if (run.settings.Quiet) {
    // A base file without faults, under whose header nothing was shown, is not shown at all.
    if (counts.errors == 0 && platform::console::DropHeldBack()) return;
    ShowTotals(counts);
    platform::console::WriteLine();
    return;
  }
  ShowTotals(counts);
  platform::console::WriteLine();
  platform::console::WriteLine();
  platform::console::WriteLine("Base check complete.");
}

void ScanBaseFile(std::string_view name, NameFit fit, const RepairLeftovers& leftovers,
                  CheckRun& run) {
  ShowBaseHeader(name, run);
  text::TextFile baseFile;
  OpenBaseFile(name, run.settings, baseFile);
  // The repair's first step is the rename of the base to its backup name, which DOS refuses
  // for a path it cannot hold.
  if (run.settings.FixNullDesc && fit == NameFit::Cut) {
    platform::RuntimeError(platform::DosPathNotFound, "renaming", name);
  }
  ShowRepairLeftovers(baseFile, leftovers);
  CheckOpenBaseFile(baseFile, run);
}

void CheckRestOfBaseFile(text::TextFile& baseFile, FileCheck& check, CheckRun& run) {
  text::LineInPlace line;
  for (;;) {
    // The lines that lie whole in the block read, then the one that does not (or the end).
    baseFile.TakeLinesInBlock(text::Comments::Skipped, [&](const text::LineInPlace& inBlock) {
      check.CheckLine(inBlock, baseFile.LineCount());
      return true;
    });
    const text::LineRead got = text::NextLineInPlace(baseFile, line, text::Comments::Skipped);
    if (got == text::LineRead::End) break;
    // Taking a failed read for the end of the file would pass a half-read file as whole.
    if (got == text::LineRead::Failed) {
      check.ShowUndrawnTotals();
      platform::RuntimeError(baseFile.ReadError(), "reading", baseFile.Name().View());
    }
    check.CheckLine(line, baseFile.LineCount());
  }
  check.ShowUndrawnTotals();
  baseFile.Close();
  if (check.State().versionSet) run.writerVersion = check.WriterVersion();
  ShowBaseEnd(check.Counts(baseFile.LineCount()), run);
}

void CheckOpenBaseFile(text::TextFile& baseFile, CheckRun& run) {
  BaseRepair repair;
  try {
    try {
      // Under /F the repair takes the file over before its first line is read: every line
      // read goes to its copy as well.
      if (run.settings.FixNullDesc) {
        repair.Begin(baseFile, baseFile.Name(), run.settings.NullDescText,
                     run.directoryHeldAlone ? platform::DirectoryHold::Exclusive
                                            : platform::DirectoryHold::None,
                     run.descriptions,
                     run.settings.Unattended ? RepairMode::Unattended : RepairMode::Once);
      }

      ShownCheck shown(run);
      CheckState start;
      start.writerVersion = run.writerVersion;
      FileCheck check(baseFile.Name(), run.options, shown, start);
      CheckRestOfBaseFile(baseFile, check, run);

      if (repair.Active()) {
        repair.Finish();
        if (repair.Changed())
          run.tally.AddRepair(repair.Fills().filled, repair.Fills().fromArchives);
      }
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

bool CheckSelectedBases(CheckRun& run) {
  const RunSettings& settings = run.settings;
  const RepairLeftovers leftovers(platform::DirectoryPart(settings.BaseFileName.View()),
                                  settings.BasePathAsTyped,
                                  settings.FixNullDesc && run.directoryHeldAlone);
  if (settings.CheckAll) ShowLeftoversOfNoBase(leftovers);
  platform::DirectorySearch search;
  // Ordinary files only.
  platform::DosError found =
      search.FindFirst(settings.BasePathAsTyped.HostName(settings.BaseFileName.View()), 0);
  const bool anyBase = found != platform::DosNoMoreFiles;
  // Every file that /A finds is checked ahead on threads of its own, and shown in turn; a
  // repair changes the files it checks, so it goes file by file, as does a single file. So
  // does a check against the file areas: its time goes into reading the area files, which the
  // hashing workers do for every base at once, and the progress of that reading is drawn here.
  if (settings.CheckAll && !settings.FixNullDesc && run.options.areas == nullptr &&
      found == platform::DosOk && CheckFoundBasesAhead(search, leftovers, run)) {
    return anyBase;
  }
  while (found != platform::DosNoMoreFiles) {
    const bool entryFound = found == platform::DosOk;
    if (settings.CheckAll && entryFound) {
      ScanBaseFile(settings.BasePath + search.Entry().name,
                   FitOf(settings.BasePath, search.Entry().name), leftovers, run);
    } else {
      ScanBaseFile(settings.BaseFileName,
                   settings.BaseFileNameWhole ? NameFit::Whole : NameFit::Cut, leftovers, run);
    }
    found = entryFound ? search.FindNext() : platform::DosNoMoreFiles;
  }
  return anyBase;
}

}  // namespace checker
