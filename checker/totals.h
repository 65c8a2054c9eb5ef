#pragma once

#include <cstdint>
#include <string>

#include "areas/file_hashing.h"
#include "checker/file_check.h"
#include "text/text.h"

// The totals line: the progress display of a base file's check, redrawn in place.

namespace checker {

// " Lines : " lines " Sessions : " sessions " Files : " files " Errors : " errors, each
// number in decimal (a "-" before a negative one) padded with blanks to 6 characters; a
// longer number is written whole.
text::Text TotalsLine(std::int32_t lines, std::int32_t sessions, std::int32_t files,
                      std::int32_t errors);

// The drawing shown while the check waits for area files being read: " Area files read : "
// filesDone " of " filesAsked "   MiB : " mibDone " of " mibAsked, padded with blanks to the
// width of a totals line of small counts, so that the totals line drawn next covers it.
text::Text FilesReadLine(std::int32_t filesDone, std::int32_t filesAsked, std::int32_t mibDone,
                         std::int32_t mibAsked);

// What a run found over all its base files, for the closing line of a quiet run.
struct RunTally {
  std::int32_t bases = 0;  // base files checked to their end
  std::int32_t basesWithFaults = 0;
  std::int64_t faults = 0;
  // What the repair filled in the base files whose repaired copy took their place.
  std::int64_t descriptionsFilled = 0;
  std::int64_t filledFromArchives = 0;
  std::int32_t basesChanged = 0;  // those of them with a description filled

  // Counts one base file checked to its end with counts.
  void Add(const FileCounts& counts);
  // Counts one base file replaced by its repair, which filled filled empty descriptions,
  // fromArchives of them from the archives.
  void AddRepair(std::int64_t filled, std::int64_t fromArchives);
};

// The closing line of a quiet run that found faults:
// "<faults> faults in <n> of <bases> base files; see vettrix.log", each noun singular for 1.
std::string QuietClosingLine(const RunTally& tally);

// The closing line of an unattended repair: "<n> empty descriptions filled in <b> base files",
// then, with withArchives (--describe), ", <k> from the archives", each noun singular for 1;
// "No empty description filled" where none was.
std::string RepairClosingLine(const RunTally& tally, bool withArchives);

// Shows the totals line of counts at column 1 of the cursor's row, without ending the line.
// On the main thread only. It is the console's progress display: on a terminal
// it is drawn at most every 50 ms, and a drawing is written out before whatever else is
// written next, so that the screen shows the counts that stood at the last call.
void ShowTotals(const FileCounts& counts);

// Shows FilesReadLine of progress in the place of the totals line, on a terminal only: a file
// or a pipe gets no such drawing.
void ShowFilesRead(const areas::HashingProgress& progress);

}  // namespace checker
