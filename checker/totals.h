#pragma once

#include <cstdint>

#include "checker/file_check.h"
#include "text/text.h"

// The totals line: the progress display of a base file's check, redrawn in place.

namespace checker {

// " Lines : " lines " Sessions : " sessions " Files : " files " Errors : " errors, each
// number in decimal (a "-" before a negative one) padded with blanks to 6 characters; a
// longer number is written whole.
text::Text TotalsLine(std::int32_t lines, std::int32_t sessions, std::int32_t files,
                      std::int32_t errors);

// Shows the totals line of counts at column 1 of the cursor's row, without ending the line.
// On the main thread only. It is the console's progress display: on a terminal
// it is drawn at most every 50 ms, and a drawing is written out before whatever else is
// written next, so that the screen shows the counts that stood at the last call.
void ShowTotals(const FileCounts& counts);

}  // namespace checker
