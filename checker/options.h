#pragma once

// The options of the command line, in the order in which they take effect.

namespace checker {

// Sets ConfigFileName from the last -C: option, reads the configuration, then sets
// BaseFileName: from /M or /L (SelectMonthBase), else argument 1; /A overrides both with
// BasePath + "*.kvb" and sets CheckAll. /C sets QuietNoCrc, /F FixNullDesc.
void ParseOptions();

// BaseFileName for /M (this month, by BaseMask; /M wins over /L) or /L (the month written in
// BasePath + "lastmon" as "m yyyy"). Ends the run with 16 "Can't open lasmonth file" when
// /L finds no such file.
void SelectMonthBase();

}  // namespace checker
