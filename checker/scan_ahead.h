#pragma once

#include "checker/leftovers.h"
#include "checker/scan.h"
#include "platform/directory_search.h"

// Base files checked ahead. A run over many base files checks each of them on a thread of its
// own, several at once, while the main thread shows the one whose turn it is. What a file's
// check would show and log is kept in its journal, and replayed by the main thread in the
// file's turn: the console text, the check log, the exit code and the files left are those of
// checking the files one after another.
//
// A thread that checks ahead reads its own base file and writes its own journal, and nothing
// else: it opens nothing through OpenText, shows nothing on the console and calls no
// FatalError. A run-time error there (a failed read) is caught with its report and kept in the
// journal, to end the run in the file's turn; any other failure stops the check, which the main
// thread then takes on from that line in the file's turn.

namespace checker {

// How many base files are checked ahead at once: one for each processor beyond the one the
// main thread keeps busy, at most twelve, a year of monthly bases (each holds a read buffer
// and its journal); 0 on a single processor.
unsigned FilesCheckedAhead();

// Checks the files that the search has found, from the entry it stands on, as the run over
// the selected bases does under /A (BasePath + the name found), each ahead of its turn.
// False, with nothing done, when no file can be checked ahead.
bool CheckFoundBasesAhead(platform::DirectorySearch& search, const RepairLeftovers& leftovers,
                          CheckRun& run);

}  // namespace checker
