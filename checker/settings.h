#pragma once

#include <cstdint>

#include "calendar/day_numbers.h"
#include "text/text.h"

// The checker's run settings, set at start-up from the command line and the configuration
// file, and its counters and check state, read by the loop over the base files and by the
// record checks.

namespace checker {

// Run settings.
extern text::Text ConfigFileName;  // "kvra.ini" unless -C: names another
extern text::Text BasePath;        // empty (the current directory) or ending in "\"
extern text::Text BaseMask;        // a date picture, lower case; "mm_yyyy"
extern text::Text NullDescText;    // "No Desc"
// The base file under check, or the search pattern; like the counters and the check state
// below, held by each thread that checks base files.
extern constinit thread_local text::Text BaseFileName;
extern bool CheckAll;     // /A
extern bool QuietNoCrc;   // /C
extern bool FixNullDesc;  // /F

// Counters of the base file under check.
extern constinit thread_local std::int32_t SessionCount;
extern constinit thread_local std::int32_t FileCount;
extern constinit thread_local std::int32_t ErrorCount;

// Check state.
extern constinit thread_local calendar::DayNumber LastSessionDay;  // per base file
// Carried from one base file to the next.
extern constinit thread_local std::uint16_t WriterVersion;
// The next fault starts a fresh check log (start: on); only the main thread writes the log.
extern bool FirstFault;
// Of the line under check, as SplitFields gave it.
extern constinit thread_local std::int16_t LastFieldIndex;
// The line under check, exactly as read.
extern constinit thread_local text::Text CurrentLine;

// Puts every setting, counter and check state in its start value.
void ResetRunSettings();

// Sets the counters and LastSessionDay to 0, as at the start of each base file.
void ResetFileCounters();

}  // namespace checker
