#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"

// The one way a run ends on a failure it cannot go on from.

namespace text {

// The step under way, shown when the report names no file position.
extern Text CurrentTask;
// The file shown after "in file "; OpenText sets it to the name it opens for reading.
extern Text CurrentFileName;

// Writes the four-line report (empty line; "ERROR:<code>  <location>"; "ERROR code mean: " and
// message; empty line) and ends the run with code as exit code.
[[noreturn]] void FatalError(std::uint8_t code, bool showFilePosition, std::string_view message);

// The same report at the position of line lineNumber of the file fileName (as FatalError
// with showFilePosition reports CurrentFileName and LineCount).
[[noreturn]] void FatalErrorAt(std::uint8_t code, std::string_view fileName,
                               std::int32_t lineNumber, std::string_view message);

// The report's lines, without writing them (the location as above).
std::string FatalReportLine(std::uint8_t code, bool showFilePosition);

}  // namespace text
