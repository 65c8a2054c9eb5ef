#pragma once

#include "checker/settings.h"

// The main configuration file.

namespace checker {

// Reads settings.ConfigFileName into BasePath (BASEPATH, ending in "\"), BaseMask (BASEMASK, lower
// case) and NullDescText (NODESCINTIC). Keys are compared after the split's upper-casing; a
// key given twice takes its last value; other keys are ignored.
// Ends the run: 15 "Can't open kvra config file" when the file cannot be opened; 1 "Base
// mask is not valid", with the file position, for a mask that cannot name monthly files.
void ReadConfiguration(RunSettings& settings);

}  // namespace checker
