#pragma once

#include <string_view>

// The FidoNet address check of the origin and from fields.

namespace checker {

// True when address, split at runs of ":", "/" and ".", reads zone ":" net "/" node with an
// optional "." point, each part a number text (values not range-checked; what follows the
// point is not looked at). Fields, Separators and Delimiters of the line under check are as
// they were before the call.
bool IsFidoAddress(std::string_view address);

}  // namespace checker
