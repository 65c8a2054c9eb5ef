#pragma once

#include <string_view>

#include "renamer/name_list.h"
#include "text/text.h"

namespace renamer {

// The name storedName takes: its date read by oldMask, written by newMask, and ".kvb".
text::Text TargetName(std::string_view storedName, std::string_view oldMask,
                      std::string_view newMask);

// Renames every name of names in basePath (which ends in its separator) to its target name,
// showing each as "<stored> -> <target>" and " Ok" or " Error!" on the console and in the
// log. Before anything is renamed every target is checked: one that exists as a file ends the
// run (EndRun) with 5. A rename never replaces an existing entry, so two names with one target
// leave the second in place with " Error!".
void RenameAll(const NameList& names, std::string_view basePath, std::string_view oldMask,
               std::string_view newMask);

}  // namespace renamer
