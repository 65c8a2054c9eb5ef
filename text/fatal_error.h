#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"

// The one way a run ends on a failure it cannot go on from. On the main thread only.

namespace text {

// Where a run ended, as its report names it: the step under way ("in process: <task>"), or a
// line of a file ("in file <name>  in line <number>", the name upper-cased).
class ErrorPlace {
 public:
  static ErrorPlace Task(std::string_view task) { return ErrorPlace(Text("in process: ") + task); }
  static ErrorPlace FileLine(std::string_view fileName, std::int32_t lineNumber);
  const Text& Location() const { return location_; }

 private:
  explicit ErrorPlace(Text location) : location_(location) {}
  Text location_;
};

// Writes the four-line report (empty line; "ERROR:<code>  <place>"; "ERROR code mean: " and
// message; empty line) and ends the run with code as exit code.
[[noreturn]] void FatalError(std::uint8_t code, const ErrorPlace& place, std::string_view message);

// The report's line that names the place (shown as platform/shown_text.h says).
std::string FatalReportLine(std::uint8_t code, const ErrorPlace& place);

}  // namespace text
