#pragma once

#include "calendar/day_numbers.h"
#include "platform/directory_lock.h"
#include "platform/dos_name.h"
#include "text/text.h"

// The checker's run settings, set at start-up from the command line and the configuration
// file, and read by the loop over the base files. The run holds them.

namespace checker {

struct RunSettings {
  text::Text ConfigFileName = "kvra.ini";  // unless -C: names another
  text::Text BasePath;                     // empty (the current directory) or ending in "\"
  // BasePath as the sysop typed it, upper-cased as it is for every text: on the host two
  // directories may differ in case alone, and every name built from BasePath goes to the host
  // through it.
  platform::TypedSpelling BasePathAsTyped;
  text::Text BaseMask = "mm_yyyy";  // a date picture, lower case
  text::Text NullDescText = "No Desc";
  // The base file to check, or the search pattern.
  text::Text BaseFileName;
  // False when BaseFileName did not fit its 255 characters and was cut: such a name is read as
  // it stands, but no file is created, renamed or removed by it.
  bool BaseFileNameWhole = true;
  bool CheckAll = false;     // /A
  bool QuietNoCrc = false;   // /C
  bool FixNullDesc = false;  // /F
  // --unattended, with /F: a base in which the repair changes no line is left as it is, and a
  // backup that the base still holds whole is replaced (checker::RepairMode::Unattended); the
  // run ends with a line on what it filled.
  bool Unattended = false;
  // --quiet: no screen clear, banner or progress; a base file is shown only when it has
  // faults or leftovers, and the run ends with one line on its faults.
  bool Quiet = false;
  // --wait: how the run meets a base directory that another run holds.
  platform::LockWait Wait;
  // The year and month the run started in, which date pictures without them read.
  calendar::StartDate StartDate;
};

}  // namespace checker
