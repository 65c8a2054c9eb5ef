#pragma once

#include "checker/leftovers.h"
#include "checker/scan.h"
#include "platform/directory_search.h"

// Base files checked ahead. A run over many base files checks them on threads of their own,
// several at once, each thread going on to the next file as soon as it has checked one, while
// the main thread shows the one whose turn it is. What a file's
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

// How many threads check base files: one for each processor, at most twelve, a year of
// monthly bases (each holds a read buffer, and each file it has checked waits for its turn in
// a bounded journal); 0 on a single processor, where the main thread checks them itself.
unsigned CheckingThreads();

// Checks the files that the search has found, from the entry it stands on, as the run over
// the selected bases does under /A (BasePath + the name found), each ahead of its turn.
// False, with nothing done, when no file can be checked ahead.
bool CheckFoundBasesAhead(platform::DirectorySearch& search, const RepairLeftovers& leftovers,
                          CheckRun& run);

}  // namespace checker
