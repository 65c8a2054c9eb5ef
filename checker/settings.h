#pragma once

#include <cstdint>

#include "text/text.h"

// The checker's run settings, set at start-up from the command line and the configuration
// file, and read by the loop over the base files.

namespace checker {

// Run settings.
extern text::Text ConfigFileName;  // "kvra.ini" unless -C: names another
extern text::Text BasePath;        // empty (the current directory) or ending in "\"
extern text::Text BaseMask;        // a date picture, lower case; "mm_yyyy"
extern text::Text NullDescText;    // "No Desc"
// The base file under check, or the search pattern.
extern text::Text BaseFileName;
extern bool CheckAll;     // /A
extern bool QuietNoCrc;   // /C
extern bool FixNullDesc;  // /F

// Puts every setting in its start value.
void ResetRunSettings();

}  // namespace checker
