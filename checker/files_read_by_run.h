#pragma once

#include <string>
#include <vector>

#include "checker/settings.h"
#include "platform/files_read.h"

// What a vettrix run reads, so that no file it writes (the check log, and any writer to come)
// can be one of them.

namespace checker {

// The files the run of settings reads: every base of the base directory ("*.kvb", which holds
// every name the base mask gives, and what /A reads) and every earlier content of one
// ("*.kvx"), the base file named on the command line, the configuration, "lastmon", and
// areaFiles, the FidoNet configuration's files with their includes (none where the run reads
// no areas).
platform::FilesRead FilesReadByRun(const RunSettings& settings,
                                   const std::vector<std::string>& areaFiles);

}  // namespace checker
