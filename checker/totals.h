#pragma once

#include <cstdint>

#include "text/text.h"

// The totals line: the progress display of a base file's check, redrawn in place.

namespace checker {

// " Lines : " lines " Sessions : " sessions " Files : " files " Errors : " errors, each
// number in decimal padded with blanks to 6 characters (a longer number is written whole).
text::Text TotalsLine(std::int32_t lines, std::int32_t sessions, std::int32_t files,
                      std::int32_t errors);

// Moves to column 1 of the cursor's row and writes the totals line of LineCount and the
// counters, without ending the line.
void ShowTotals();

}  // namespace checker
