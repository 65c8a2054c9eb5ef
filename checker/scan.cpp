#include "checker/scan.h"

#include "checker/record_checks.h"
#include "checker/repair.h"
#include "checker/settings.h"
#include "checker/totals.h"
#include "platform/console.h"
#include "platform/directory_search.h"
#include "platform/dos_error.h"
#include "platform/run_end.h"
#include "text/fatal_error.h"
#include "text/fields.h"
#include "text/strings.h"
#include "text/text_file.h"

namespace checker {

namespace {

constexpr std::string_view SessionMark = "------";

}  // namespace

void CheckCurrentLine() {
  // A line of delimiters only holds no record: it is passed over like an empty line, so that
  // a stray blank line does not bury the real faults under invented ones.
  if (CurrentLine.Empty()) return;
  LastFieldIndex = text::SplitFields(CurrentLine, true);
  if (LastFieldIndex < 0) return;
  ShowTotals();
  if (text::Fields[0] == SessionMark) {
    CheckSessionLine();
    ++SessionCount;
  } else {
    ++FileCount;
    CheckFileLine();
  }
}

void ScanBaseFile() {
  platform::console::WriteLine();
  platform::console::Write("Checking base : ");
  platform::console::WriteLine(text::UpperText(BaseFileName));
  platform::console::WriteLine();
  ResetFileCounters();

  text::CurrentTask = "Open base file";
  text::TextFile baseFile;
  if (!text::OpenText(BaseFileName, baseFile, text::ModeRead)) {
    text::FatalError(1, false, "Can't open base file");
  }

  BaseRepair repair;
  try {
    // Under /F the repair takes the file over before its first line is read: it moves the
    // file aside, reads it back from there and copies every line it reads.
    if (FixNullDesc) repair.Begin(baseFile, BaseFileName, NullDescText);

    while (text::NextLine(baseFile, CurrentLine, true) != 2) CheckCurrentLine();
    baseFile.Close();

    ShowTotals();
    platform::console::WriteLine();
    platform::console::WriteLine();
    platform::console::WriteLine("Base check complete.");

    if (repair.Active()) repair.Finish();
  } catch (const platform::RunEnd&) {
    // Whatever ends the run half-way through a repair, the base file keeps what it held.
    repair.Abandon();
    throw;
  }

  platform::console::Flush();
}

void CheckSelectedBases() {
  platform::DirectorySearch search;
  int found = search.FindFirst(BaseFileName, 0);  // ordinary files only
  while (found != platform::DosNoMoreFiles) {
    const bool entryFound = found == platform::DosOk;
    if (CheckAll && entryFound) BaseFileName = BasePath + search.Entry().name;
    ScanBaseFile();
    found = entryFound ? search.FindNext() : platform::DosNoMoreFiles;
  }
}

}  // namespace checker
