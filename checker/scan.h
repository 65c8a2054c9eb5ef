#pragma once

#include "checker/leftovers.h"
#include "text/text_file.h"

// The run over the selected base files.

namespace checker {

// Checks every base file that BaseFileName selects: with CheckAll every ordinary file that
// matches the pattern (BasePath + the name found), otherwise BaseFileName as it stands once
// it is found. A search that fails other than by finding nothing checks BaseFileName once,
// where its open then fails. Gives whether any base file was checked: false when the search
// found none. directoryHeldAlone: the run holds its base directory's lock (exclusive under
// /F), so that a repair may clear away what interrupted ones left.
bool CheckSelectedBases(bool directoryHeldAlone);

// Splits, counts and checks CurrentLine, just read from the base file: an empty line or one of
// delimiters only is passed over; otherwise the totals line is redrawn and the line is checked
// as a session line (field 0 "------") or a file line.
void CheckCurrentLine();

// Checks the base file BaseFileName: its header, what an interrupted repair left beside it
// (leftovers, found once for the run's base directory), every line with its checks and the
// redrawn totals line, the final totals and "Base check complete.". Ends the run with 1
// "Can't open base file" when it cannot be opened.
void ScanBaseFile(const RepairLeftovers& leftovers);

// The steps of ScanBaseFile, which the check of files ahead takes in turn as well.
// The header of the check of BaseFileName, with the file's counters set to 0.
void ShowBaseHeader();
// Opens BaseFileName and shows what an interrupted repair left beside it (under /F removing
// it); ends the run with 1 "Can't open base file" when it cannot be opened.
void OpenBaseFile(text::TextFile& baseFile, const RepairLeftovers& leftovers);
// Checks every line of the open base file (under /F with the repair), closes it and shows
// its end. Whatever ends the run during a repair, the base file keeps what it held, and a
// line says so (unless a signal ends the run).
void CheckOpenBaseFile(text::TextFile& baseFile);
// The final totals line and "Base check complete.".
void ShowBaseEnd();

}  // namespace checker
