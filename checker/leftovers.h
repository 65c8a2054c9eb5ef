#pragma once

#include "platform/file_replacement.h"
#include "text/text_file.h"

// What a repair killed outright (SIGKILL, a power failure) leaves beside a base file: its copy,
// or the base file under its temporary name as well (a second name of the same file, made
// just before the kill). Neither is a base, and neither may stand in the way of the next
// repair.

namespace checker {

// One line for each thing left beside the base file that baseFile has open (on BaseFileName),
// shown after its header. With remove (a run that holds the base directory for itself), each
// is removed as well; otherwise the line says that a repair removes it. A removal that fails
// ends the run with the I/O code (run-time error report).
void ShowRepairLeftovers(const text::TextFile& baseFile,
                         const platform::ReplacementLeftovers& leftovers, bool remove);

}  // namespace checker
