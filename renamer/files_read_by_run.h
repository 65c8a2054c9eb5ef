#pragma once

#include "platform/files_read.h"
#include "renamer/run_settings.h"

// What an msh run reads and renames, so that its log can be none of them.

namespace renamer {

// The files of the base directory settings.basePath that the run of settings renames or
// renames to: every "*.kvb" entry whose name before the dot follows the old mask or the new
// one, as the directory stands now.
platform::FilesRead FilesReadByRun(const RunSettings& settings);

}  // namespace renamer
