#pragma once

#include "renamer/end_run.h"
#include "renamer/name_list.h"
#include "renamer/run_settings.h"

namespace renamer {

// Adds to names every "*.kvb" entry of the directory settings.basePath (which ends in its
// separator) whose name before the dot follows settings.oldMask, in the order the search
// returns them; every kind of entry but subdirectories counts. A directory that cannot be
// searched yields no entry. Ends the run (EndRun) with 2 when no name was added, and with 214
// when more than NameList::MaxNames would be. A dry run collects as a real one does.
void CollectBaseNames(const RunSettings& settings, NameList& names, RenamerRun& run);

}  // namespace renamer
