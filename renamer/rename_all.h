#pragma once

#include <cstddef>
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
// log. Before anything is renamed every target is checked, in one pass in list order: the first
// name whose target is taken (TargetVerdict::Taken), or whose target a name before it gives
// too, ends the run (EndRun) with 5, naming that earlier name in the second case. So no two
// renames share a target, and a rename fails only where the host refuses it (a target that is
// a subdirectory). A name that is its own target is passed over, shown with
// AlreadyNamedOutcome; a rename by link that was stopped between its steps is finished. An
// ending signal held over a rename ends the run once that rename's line is written.
// A dry run checks the targets in the same way, then shows each line without " Ok", and with
// " Error!" where an entry holds the target, as the rename would fail. Nothing is renamed.
// Gives the number of lines shown with " Error!".
std::size_t RenameAll(const NameList& names, const RunSettings& settings, RenamerRun& run);

}  // namespace renamer
