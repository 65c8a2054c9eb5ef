#pragma once

#include <optional>
#include <string_view>

#include "checker/record_checks.h"

// A quick look at a session line of the shape that a base file's writer gives it, which takes
// the split and the general readers of dates and times a tenth of the check's time to read.

namespace checker {

// The context after line, where line is a session line of the shape "------ DD-MM-YYYY
// HH:MM:SS <mark>" (one blank between the fields, the date and time all digits where their
// pictures have letters, the mark's characters 3 and 4 digits, no quote in the mark) in which
// CheckSessionLine with context finds no fault: the context that it gives. None for any other
// line, which says nothing of it: it goes through the split and CheckSessionLine. Pure.
std::optional<RecordContext> ScreenSessionLine(std::string_view line, const RecordContext& context);

}  // namespace checker
