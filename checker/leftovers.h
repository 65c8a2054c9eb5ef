#pragma once

#include "platform/file_replacement.h"
#include "text/text_file.h"

// What a repair killed outright (SIGKILL, a power failure) leaves beside a base file: its copy,
// or the base file under its temporary name as well (a second name of the same file, made
// just before the kill). Neither is a base, and neither may stand in the way of the next
// repair.

namespace checker {

// What interrupted repairs left in the run's base directory, found once for the run, and
// whether this run may clear it away: only a repair that holds the directory's exclusive lock
// may, since without the lock what looks left over may be another repair's work under way.
struct RepairLeftovers {
  platform::ReplacementLeftovers found;
  bool clearAway = false;
};

// One line for each thing left beside the base file that baseFile has open (by its name),
// shown after its header. Where the run may clear them away, each is removed as well;
// otherwise the line says that a repair removes it. A removal that fails ends the run with
// the I/O code (run-time error report).
void ShowRepairLeftovers(const text::TextFile& baseFile, const RepairLeftovers& leftovers);

}  // namespace checker
