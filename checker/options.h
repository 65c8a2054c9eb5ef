#pragma once

#include <string_view>

#include "checker/command_line.h"
#include "checker/settings.h"

// The options of the command line, in the order in which they take effect.

namespace checker {

// Sets, in settings, ConfigFileName from the last -C: option, reads the configuration, then sets
// BaseFileName: from /M or /L (SelectMonthBase), else argument 1; /A overrides both with
// BasePath + "*.kvb" and sets CheckAll. /C sets QuietNoCrc, /F FixNullDesc.
void ParseOptions(const CommandLine& commandLine, RunSettings& settings);

// BaseFileName for /M (this month, by BaseMask; /M wins over /L) or /L (the month written in
// the first line of BasePath + "lastmon" as "m yyyy" or "mm yyyy", a byte-order mark before it
// passed over). Ends the run with 16 "Can't open lasmonth file" when /L finds no such file.
void SelectMonthBase(const CommandLine& commandLine, RunSettings& settings);

// The date picture by which a first line of "lastmon" is read: "mm yyyy" for a line of 7
// characters that begins with two digits, else "m yyyy".
std::string_view LastMonthPicture(std::string_view line);

}  // namespace checker
