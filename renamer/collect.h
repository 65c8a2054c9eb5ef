#pragma once

#include <string_view>

#include "renamer/name_list.h"

namespace renamer {

// Adds to names every "*.kvb" entry of the directory basePath (which ends in its separator)
// whose name before the dot follows oldMask, in the order the search returns them; every kind
// of entry but subdirectories counts. A directory that cannot be searched yields no entry.
// Ends the run (EndRun) with 2 when no name was added, and with 214 when more than
// NameList::MaxNames would be.
void CollectBaseNames(std::string_view basePath, std::string_view oldMask, NameList& names);

}  // namespace renamer
