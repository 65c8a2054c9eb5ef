#pragma once

#include <cstddef>

#include "platform/vector_instructions.h"

// Where the next line of a text block ends: the search that the text reader makes from each
// line's start, in the widest set of vector instructions the run may use.

namespace platform::detail {

// Bytes behind a block read by the text reader, so that its last bytes can be looked at 64 at
// a time.
constexpr std::size_t kLineEndRoom = 64;
// Ends a text file wherever it stands.
constexpr char kCtrlZ = 26;

// The place of the first CR, LF or Ctrl-Z among chars[at, filled); filled where there is
// none. The kLineEndRoom bytes behind the filled ones are read, never counted.
using LineEndSearch = std::size_t (*)(const char* chars, std::size_t at, std::size_t filled);

// The search for set; each gives the same places.
LineEndSearch LineEndSearchFor(VectorInstructions set);

}  // namespace platform::detail
