#pragma once

// The run over the selected base files.

namespace checker {

// Checks every base file that BaseFileName selects: with CheckAll every ordinary file that
// matches the pattern (BasePath + the name found), otherwise BaseFileName as it stands once
// it is found. A search that fails other than by finding nothing checks BaseFileName once,
// where its open then fails.
void CheckSelectedBases();

// Splits, counts and checks CurrentLine, just read from the base file: an empty line or one of
// delimiters only is passed over; otherwise the totals line is redrawn and the line is checked
// as a session line (field 0 "------") or a file line.
void CheckCurrentLine();

// Checks the base file BaseFileName: its header, every line with its checks and the redrawn
// totals line, the final totals and "Base check complete.". Ends the run with 1 "Can't open
// base file" when it cannot be opened.
void ScanBaseFile();

}  // namespace checker
