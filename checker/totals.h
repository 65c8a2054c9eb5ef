#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The totals line: the progress display of a base file's check, redrawn in place.

namespace checker {

// A totals line, held on the stack: it is built for every line of every base file.
struct TotalsText {
  // Four labels (40 characters) and four numbers of at most 11 characters each.
  char chars[96];
  std::size_t length = 0;
  std::string_view View() const { return std::string_view(chars, length); }
};

// " Lines : " lines " Sessions : " sessions " Files : " files " Errors : " errors, each
// number in decimal (a "-" before a negative one) padded with blanks to 6 characters; a
// longer number is written whole.
TotalsText TotalsLine(std::int32_t lines, std::int32_t sessions, std::int32_t files,
                      std::int32_t errors);

// Moves to column 1 of the cursor's row and writes the totals line of LineCount and the
// counters, without ending the line.
void ShowTotals();

// For each of lines counted lines in a row: LineCount is counted up, the totals line drawn as
// ShowTotals draws it, and count (the counter of the lines' kind) counted up. The bytes are
// those of as many calls of ShowTotals.
void ShowTotalsOfLines(std::uint32_t lines, std::int32_t& count);

}  // namespace checker
