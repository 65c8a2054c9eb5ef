#pragma once

#include <string_view>

#include "calendar/day_numbers.h"
#include "renamer/end_run.h"
#include "renamer/name_list.h"
#include "renamer/run_settings.h"
#include "text/text.h"

namespace renamer {

// The name storedName takes: its date read by oldMask, written by newMask, and ".kvb".
text::Text TargetName(std::string_view storedName, std::string_view oldMask,
                      std::string_view newMask, const calendar::StartDate& start);

// Renames every name of names in settings.basePath (which ends in its separator) to its target
// name, showing each as "<stored> -> <target>" and " Ok" or " Error!" on the console and in the
// log. Before anything is renamed every target is checked: one that exists as a file ends the
// run (EndRun) with 5. A rename never replaces an existing entry, so two names with one target
// leave the second in place with " Error!".
// A dry run checks the targets in the same way, then shows each line without " Ok", and with
// " Error!" where the rename would fail: a target that an entry holds (a subdirectory) or that
// a rename before it took. Nothing is renamed.
void RenameAll(const NameList& names, const RunSettings& settings, RenamerRun& run);

}  // namespace renamer
