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
extern text::Text BaseFileName;    // the base file under check, or the search pattern
extern bool CheckAll;              // /A
extern bool QuietNoCrc;            // /C
extern bool FixNullDesc;           // /F

// Counters of the base file under check.
extern std::int32_t SessionCount;
extern std::int32_t FileCount;
extern std::int32_t ErrorCount;

// Check state.
extern calendar::DayNumber LastSessionDay;  // per base file
extern std::uint16_t WriterVersion;         // carried from one base file to the next
extern bool FirstFault;                     // the next fault starts a fresh check log (start: on)
extern std::int16_t LastFieldIndex;         // of the line under check, as SplitFields gave it
extern text::Text CurrentLine;              // the line under check, exactly as read

// Puts every setting, counter and check state in its start value.
void ResetRunSettings();

// Sets the counters and LastSessionDay to 0, as at the start of each base file.
void ResetFileCounters();

}  // namespace checker
