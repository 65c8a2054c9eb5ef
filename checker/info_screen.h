#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checker/command_line.h"

// The info box, shown before the work when the command line holds "@info".

namespace checker {

// The program's file name from argument 0: without its directory part, cut to 14 characters.
std::string MasterFileName(std::string_view argument0);

// The 17 lines of the box for that master file name.
std::vector<std::string> InfoScreenLines(std::string_view masterFileName);

// When some argument is exactly "@info" (case matters): clears the screen, writes the box
// and "Press any key...", and waits for a key. Otherwise does nothing.
void ShowInfoScreen(const CommandLine& commandLine);

}  // namespace checker
