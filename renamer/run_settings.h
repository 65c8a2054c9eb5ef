#pragma once

#include <string_view>

#include "calendar/day_numbers.h"
#include "text/text.h"

// The settings of one msh run, set once from the command line and read by every step after.

namespace renamer {

struct RunSettings {
  text::Text basePath;  // argument 1, ending in its separator
  text::Text oldMask;   // argument 2, lower-cased; "mm_yyyy"
  text::Text newMask;   // argument 3, lower-cased; "yyyy_mm"
  // --dry-run: every check of a real run, and the renames shown, but nothing renamed and no
  // log opened.
  bool dryRun = false;
  // The year and month the run started in, which masks without a month or year read.
  calendar::StartDate startDate;
};

// The settings from the DOS arguments (argv[1] to argv[argc - 1], argc >= 2): the base path
// with its separator, and the masks given, lower-cased; those after the third are ignored.
RunSettings SettingsFromArguments(int argc, char** argv, bool dryRun,
                                  const calendar::StartDate& startDate);

// How a run uses the base directory, and so how it locks it: a run that renames changes it; a
// dry run only reads it.
enum class DirectoryUse { Read, Change };

// The one place that chooses the directory lock's mode: shared for Read, exclusive for Change.
DirectoryUse DirectoryUseOf(const RunSettings& settings);

}  // namespace renamer
